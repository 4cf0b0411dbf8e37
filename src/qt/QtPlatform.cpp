#include "QtPlatform.h"

#include "FontRules.h"
#include "QtCanvas.h"
#include "picture/PictureSource.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef PRESSEL_SANITIZE
// fontconfig keeps its configuration until FcFini, which Qt never calls (it would pull the
// fonts from under Qt's own exit code): what it holds at exit is not a leak of ours.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
// Without the list of suppressions used on stderr, which the tests read.
extern "C" const char *__lsan_default_options() {
    return "print_suppressions=0";
}
#endif

namespace pressel {

void LoadFontRules() {
    static bool done = false;
    if (done)
        return;
    done = true;
    FcInit();
    FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                   reinterpret_cast<const FcChar8 *>(kPresselFontRules), FcTrue);
}

namespace {
// Qt's own diagnostics (a missing runtime folder on servers and the like) are not the
// program's messages; PRESSEL_QT_DEBUG shows them.
void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtFatalMsg || type == QtCriticalMsg || std::getenv("PRESSEL_QT_DEBUG"))
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
} // namespace

void EnsureGuiApplication() {
    if (!QGuiApplication::instance()) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(QuietMessages);
        // Qt draws glyphs above 64 pixels as outlines, which makes a page at printer
        // resolution forty times slower; cached glyphs look the same.
        if (!std::getenv("QT_MAX_CACHED_GLYPH_SIZE"))
            setenv("QT_MAX_CACHED_GLYPH_SIZE", "512", 1);
        LoadFontRules();
        static int argc = 1;
        static char name[] = "pressel";
        static char *argv[] = {name, nullptr};
        // Lives until the process ends: destroying it among the static destructors
        // would run after parts of Qt are gone.
        new QGuiApplication(argc, argv);
    }
    static TQtCanvasFactory factory;
    TCanvasFactory::Install(&factory);
    if (PictureDecoderCount() == 0)
        AddPictureDecoder(&QtDecodePicture);
}

bool QtDecodePicture(const TPicture &picture, TBitmap32 &out) {
    const std::string &cls = picture.GraphicClass();
    const char *format = cls == "TBitmap"      ? "BMP"
                         : cls == "TJPEGImage" ? "JPG"
                         : cls == "TGIFImage"  ? "GIF"
                         : cls == "TIcon"      ? "ICO"
                                               : nullptr;
    if (!format || picture.Data().empty())
        return false;
    QByteArray bytes =
        QByteArray::fromRawData(picture.Data().data(), qsizetype(picture.Data().size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    QSize size = reader.size();
    if (size.isValid() && int64_t(size.width()) * size.height() > TBitmap32::kMaxPixels)
        return false;
    QImage img;
    if (!reader.read(&img) || img.isNull())
        return false;
    img = img.convertToFormat(QImage::Format_ARGB32);
    out.SetSize(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        TPixel32 *dst = out.Scanline(y);
        for (int x = 0; x < img.width(); ++x)
            dst[x] = src[x];
    }
    return true;
}

} // namespace pressel
