/*
 * Decodes bytes into a 32-bit ARGB bitmap with QImageReader: the bytes are wrapped without
 * copying, the size read beforehand is checked against TBitmap32::kMaxPixels, and the decoded
 * image is converted to ARGB32 and copied row by row. A failed read, a null image or a SetSize
 * that throws each return false.
 */
#include "kpeditors/QtRasterReader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace pressel {

bool QtReadRaster(std::string_view bytes, TBitmap32 &out) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (size.isValid() && int64_t(size.width()) * size.height() > TBitmap32::kMaxPixels)
        return false;
    QImage img;
    if (!reader.read(&img) || img.isNull())
        return false;
    img = img.convertToFormat(QImage::Format_ARGB32);
    try {
        out.SetSize(img.width(), img.height());
    } catch (const std::exception &) {
        return false;
    }
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(out.Scanline(y), img.constScanLine(y), size_t(img.width()) * 4);
    return true;
}

} // namespace pressel
