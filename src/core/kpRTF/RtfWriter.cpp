/*
 * Builds an RTF document that shows pages as pictures. RtfPicture takes one page's enhanced
 * metafile and writes it twice: once as hex in an \emfblip group, and once, converted to a Windows
 * metafile, in a \wmetafile8 fallback group. RtfHex produces the hex. ExportRtf paints every page
 * to a metafile, wraps the first one in the document header and splices each later one in before
 * the closing brace.
 */
#include "kpRTF/RtfWriter.h"

#include "canvas/Bytes.h"
#include "metafile/EmfRecords.h"
#include "metafile/EmfToWmf.h"
#include "kpRTF/ImageExports.h"
#include "text/CodePage.h"
#include "text/StringList.h"

#include <cmath>

namespace pressel {

namespace {

constexpr int kScale = 70; // per cent, both directions
constexpr size_t kPlaceableSize = 22;
constexpr size_t kBytesPerLine = 64;

std::string PictHead(int32_t mmw, int32_t mmh) {
    return "{\\pict\\picscalex" + std::to_string(kScale) + "\\picscaley" + std::to_string(kScale) +
           "\\picw" + std::to_string(mmw) + "\\pich" + std::to_string(mmh);
}

} // namespace

std::string RtfHex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Example: 130 bytes give 260 digits with a CR LF after bytes 64 and 128; the reserve adds two
    // characters for each full line.
    out.reserve(bytes.size() * 2 + bytes.size() / kBytesPerLine * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        if ((i + 1) % kBytesPerLine == 0)
            out += "\r\n";
    }
    return out;
}

std::string RtfPicture(std::string_view emf) {
    TEmfReader reader(emf);
    const U_EMRHEADER &h = reader.Header();
    int32_t mmw = reader.Valid() ? h.rclFrame.right - h.rclFrame.left : 0;
    int32_t mmh = reader.Valid() ? h.rclFrame.bottom - h.rclFrame.top : 0;

    std::string out = "{\\*\\shppict" + PictHead(mmw, mmh) + "\\emfblip\r\n";
    out += RtfHex(emf);
    out += "}}\r\n";

    std::string wmf = ConvertEmfToWmf(emf);
    int u = 0, w = 0, ht = 0;
    // The hex holds the metafile after its 22-byte placeable header. The header's bounding box
    // (offsets 6 to 12) and units per inch (offset 14) give the goal size in twips instead: a
    // width of 794 units at 96 per inch is 794 / 96 * 1440 = 11910. Without that header, or with 0
    // units per inch, both goals are 0.
    if (bytes::Has(wmf, 0, kPlaceableSize)) {
        u = bytes::U16(wmf, 14);
        w = bytes::I16(wmf, 10) - bytes::I16(wmf, 6);
        ht = bytes::I16(wmf, 12) - bytes::I16(wmf, 8);
    }
    auto goal = [u](int v) {
        return u ? std::to_string(int64_t(std::trunc(double(v) / u * 1440))) : "0";
    };
    out += "{\\nonshppict" + PictHead(mmw, mmh) + "\\picwgoal" + goal(w) + "\\pichgoal" + goal(ht) +
           "\\wmetafile8\r\n";
    if (wmf.size() > kPlaceableSize)
        out += RtfHex(std::string_view(wmf).substr(kPlaceableSize));
    out += "}}\r\n";
    return out;
}

void ExportRtf(TKPEngine &engine, const std::string &fileName) {
    std::string d;
    // Each picture is made before d changes, so a page that fails to paint throws before anything
    // is written; with no pages an empty file is written.
    for (int i = 0; i < engine.PageCount(); ++i) {
        std::string picture = RtfPicture(PageMetafile(*engine.Pages(i)));
        if (d.size() > 5 &&
            AsciiLower(std::string_view(d).substr(0, 6)).find("{\\rtf1") != std::string::npos) {
            while (!d.empty() && (d.back() == '\r' || d.back() == '\n'))
                d.pop_back();
            if (!d.empty())
                d.pop_back(); // the closing brace
            d += "\\page\r\n";
            d += picture;
            d += "}";
        } else {
            d = "{\\rtf1\\ansi\r\n" + picture + "}";
        }
    }
    // Written as text lines: the last one ends with a line break too.
    if (!d.empty())
        d += "\r\n";
    WriteFileAtomic(fileName, d);
}

} // namespace pressel
