/*
 * Turns a barcode's text and settings into a two-colour bitmap stored as BMP bytes. Linear styles
 * are encoded into one row of modules, Code 128 by its own width table and the others through
 * libzint; matrix styles go to EncodeMatrixSymbol. Each setter that changes a value drops the
 * cached encoding and, unless inside BeginUpdate/EndUpdate, marks the result stale and calls
 * OnStale; pixels are only made when Build runs. While stale, ResultSize and LastError answer from
 * a cached layout. The human-readable text is set from a raster font taken glyph by glyph from
 * libzint's own rendering.
 */
#include "barcode/BarcodeGenerator.h"
#include "barcode/MatrixBarcode.h"
#include "text/CodePage.h"

#include <zint.h>

#include <algorithm>
#include <climits>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace pressel {

namespace {

// Limit for the bitmap's width and height, and for the text length a band is set for.
constexpr int kMaxSide = 32767; // pixels, either side of the bitmap

// A symbol as a row of modules (1 = bar) and its human-readable text.
struct TSymbolRow {
    std::vector<uint8_t> modules;
    std::string text;
};

using ZintPtr = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

// A failed create raises bad_alloc, which EncodeNow turns into an error message.
ZintPtr NewZint() {
    ZintPtr s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s)
        throw std::bad_alloc();
    return s;
}

// A row of encoded_data packs eight modules a byte, lowest bit first: module 10 is bit 2 of byte
// 1.
bool ModuleSet(const zint_symbol &s, int row, int x) {
    return (s.encoded_data[row][x >> 3] >> (x & 7)) & 1;
}

// DATA_MODE hands the bytes over as they are, with no code page conversion. Only single-row
// symbols that fit one encoded_data row are accepted.
bool ZintEncode(int symbology, int option2, const std::string &input, TSymbolRow &out,
                std::string &error) {
    ZintPtr s = NewZint();
    s->symbology = symbology;
    s->option_2 = option2;
    s->input_mode = DATA_MODE;
    int result = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(input.data()),
                                 int(input.size()));
    if (result >= ZINT_ERROR) {
        error = s->errtxt;
        return false;
    }
    if (s->rows != 1 || s->width < 1 || s->width > int(sizeof s->encoded_data[0] * 8)) {
        error = "Unexpected symbol layout";
        return false;
    }
    out.modules.resize(size_t(s->width));
    for (int x = 0; x < s->width; ++x)
        out.modules[size_t(x)] = ModuleSet(*s, 0, x);
    // Some symbologies end in a space module; the bitmap starts and ends with a bar.
    while (!out.modules.empty() && !out.modules.back())
        out.modules.pop_back();
    // libzint's human-readable text for the symbol, which becomes the text shown under the bars.
    out.text = reinterpret_cast<const char *>(s->text);
    return true;
}

// Bar and space widths of the Code 128 symbols 0 to 106 (106 is the stop pattern).
const char *const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

std::string CharName(unsigned char c) {
    if (c >= 32 && c < 127)
        return std::string("'") + char(c) + "'";
    return "code " + std::to_string(int(c));
}

// Code 128 in one code set only: 'A', 'B' or 'C'.
bool EncodeCode128(const std::string &text, char set, TSymbolRow &out, std::string &error) {
    std::vector<int> values;
    // The start value names the code set and is also the first term of the checksum.
    values.push_back(set == 'A' ? 103 : set == 'B' ? 104 : 105);
    out.text.clear();
    if (set == 'C') {
        if (text.size() % 2 != 0) {
            error = "Code 128 C needs an even number of digits";
            return false;
        }
        for (size_t i = 0; i < text.size(); i += 2) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])) ||
                !std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
                error = "Code 128 C takes digits only";
                return false;
            }
            // Two digits make one value: "1234" gives 12 and 34.
            values.push_back((text[i] - '0') * 10 + (text[i + 1] - '0'));
        }
        out.text = text;
    } else {
        for (unsigned char c : text) {
            int v = -1;
            // Set A takes control bytes as c + 64 (NUL gives 64) and 32 to 95 as c - 32; set B
            // takes 32 to 127 as c - 32.
            if (set == 'A' && c < 32)
                v = c + 64;
            else if (c >= 32 && c < (set == 'A' ? 96 : 128))
                v = c - 32;
            if (v < 0) {
                error = CharName(c) + " cannot be encoded in Code 128 " + set;
                return false;
            }
            values.push_back(v);
            // The shown text puts a space where a byte has no printable glyph.
            out.text += c >= 32 && c < 127 ? char(c) : ' ';
        }
    }
    // Start value plus each data value times its position, modulo 103. Set B "AB": values 104, 33,
    // 34 give 104 + 33 + 68 = 205, and 205 % 103 = 102.
    long sum = values[0];
    for (size_t i = 1; i < values.size(); ++i)
        sum += long(i) * values[i];
    values.push_back(int(sum % 103));
    values.push_back(106);
    out.modules.clear();
    // Each digit of a pattern is a width in modules, bars and spaces alternating from a bar.
    for (int v : values) {
        bool bar = true;
        for (const char *w = kCode128[v]; *w; ++w, bar = !bar)
            out.modules.insert(out.modules.end(), size_t(*w - '0'), bar ? 1 : 0);
    }
    return true;
}

// libzint draws the wide elements of Code 39 and Codabar two modules wide; three make
// the symbol far more tolerant of the uneven pixel stretch of printing (the standards
// allow 2 to 3, and ask for at least 2.2 at small module widths).
bool WidenToThreeToOne(bool encoded, TSymbolRow &symbol) {
    if (!encoded)
        return false;
    std::vector<uint8_t> wide;
    wide.reserve(symbol.modules.size() * 3 / 2);
    // Every run of exactly two equal modules becomes three; runs of one or of three and more stay.
    // 1 1 0 1 becomes 1 1 1 0 1.
    for (size_t i = 0; i < symbol.modules.size();) {
        size_t run = 1;
        while (i + run < symbol.modules.size() && symbol.modules[i + run] == symbol.modules[i])
            ++run;
        wide.insert(wide.end(), run == 2 ? 3 : run, symbol.modules[i]);
        i += run;
    }
    symbol.modules = std::move(wide);
    return true;
}

bool AllDigits(const std::string &s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// EAN and UPC numbers: the text's length tells whether it holds the check digit.
bool EncodeEanUpc(TBarcodeStyle style, const std::string &text, bool computeCheck, TSymbolRow &out,
                  std::string &error) {
    // shortMin to shortMax digits are the number without its check digit, full with it.
    struct Rule {
        const char *name;
        size_t shortMin, shortMax, full;
        int symShort, symFull;
    };
    static const Rule rules[] = {
        {"EAN-8", 7, 7, 8, BARCODE_EANX, BARCODE_EANX_CHK},
        {"EAN-13", 12, 12, 13, BARCODE_EANX, BARCODE_EANX_CHK},
        {"UPC-A", 11, 11, 12, BARCODE_UPCA, BARCODE_UPCA_CHK},
        {"UPC-E", 6, 7, 8, BARCODE_UPCE, BARCODE_UPCE_CHK},
    };
    // Only the four EAN/UPC styles reach here, so any style that is not one of the first three
    // takes the UPC-E rule.
    const Rule &r = rules[style == bsEAN8 ? 0 : style == bsEAN13 ? 1 : style == bsUPCA ? 2 : 3];
    const std::string name = r.name;
    if (!AllDigits(text)) {
        error = name + " takes digits only";
        return false;
    }
    const size_t n = text.size();
    bool full = n == r.full;
    // The short form is accepted only when the caller asks for a check digit: 12 digits of EAN-13
    // with it choose BARCODE_EANX, 13 digits choose BARCODE_EANX_CHK either way.
    bool shortForm = computeCheck && n >= r.shortMin && n <= r.shortMax;
    if (!full && !shortForm) {
        std::string lengths = r.shortMin == r.shortMax ? std::to_string(r.shortMin)
                                                       : std::to_string(r.shortMin) + " or " +
                                                             std::to_string(r.shortMax);
        error = computeCheck
                    ? name + " needs " + lengths + " digits, or " + std::to_string(r.full) +
                          " with the check digit"
                    : name + " needs " + std::to_string(r.full) + " digits with the check digit";
        return false;
    }
    // With 7 or 8 digits the first digit is the number system and must be 0 or 1.
    if (style == bsUPCE && n >= 7 && text[0] != '0' && text[0] != '1') {
        error = "UPC-E number system must be 0 or 1";
        return false;
    }
    return ZintEncode(full ? r.symFull : r.symShort, 0, text, out, error);
}

bool EncodeSymbol(TBarcodeStyle style, const std::string &text, bool check, TSymbolRow &out,
                  std::string &error) {
    switch (style) {
    case bsCode39:
        return WidenToThreeToOne(ZintEncode(BARCODE_CODE39, check ? 1 : 0, text, out, error), out);
    case bsCode128A:
        return EncodeCode128(text, 'A', out, error);
    case bsCode128B:
        return EncodeCode128(text, 'B', out, error);
    case bsCode128C:
        return EncodeCode128(text, 'C', out, error);
    case bsCode25Interleaved:
        return ZintEncode(BARCODE_C25INTER, check ? 1 : 0, text, out, error);
    case bsCodabar: {
        // Lower-case a to d become upper case; text that does not start with A to D is framed as
        // "A...A", so "12345" becomes "A12345A". EncodeNow refuses empty text before this, so
        // framed[0] exists.
        std::string framed = text;
        for (char &c : framed)
            if (c >= 'a' && c <= 'd')
                c = char(c - 'a' + 'A');
        if (framed[0] < 'A' || framed[0] > 'D')
            framed = "A" + framed + "A";
        return WidenToThreeToOne(ZintEncode(BARCODE_CODABAR, check ? 1 : 0, framed, out, error),
                                 out);
    }
    case bsEAN8:
    case bsEAN13:
    case bsUPCA:
    case bsUPCE:
        return EncodeEanUpc(style, text, check, out, error);
    case bsQRCode:
    case bsDataMatrix:
    case bsPDF417:
        // EncodeNow sends these styles to EncodeMatrixSymbol and never here, so reaching this
        // point falls through to the error.
        break; // EncodeMatrixSymbol
    }
    error = "Unknown barcode style";
    return false;
}

// Ink mask of a line of human-readable text in libzint's font.
using TTextBand = TBarcodeTextBand;

// libzint's raster font, one glyph for each printable ASCII character. libzint draws text
// only under a symbol of at least two pixels a module and only as long as the symbol
// allows, so each glyph is taken from the text band of a one-character Code 128 symbol
// (whose human-readable text is that character) and lines are set from the glyphs. The
// font is monospaced: every glyph cell is `advance` pixels wide; a glyph keeps a window
// two cells wide around its cell so that no ink is lost.
struct TGlyphFont {
    int advance = 0;
    int height = 0;
    int window = 0;
    // Indexed by character code minus 32.
    std::vector<uint8_t> glyphs[95];         // window x height each
    int inkLeft[95] = {}, inkRight[95] = {}; // a glyph's first and last inked column, or -1
};

struct TRaster {
    int width = 0, height = 0, top = 0; // top: first row of the text band
    std::vector<uint8_t> ink;
    bool Ink(int x, int y) const { return ink[size_t(y) * width + x]; }
};

// The symbol is one pixel high so the bars end near the top. Red below 128 counts as ink; top is
// moved past the inked bar rows to the first blank row, so the band starts at the gap under the
// bars. A failed encode returns an empty raster.
TRaster RenderCode128Text(const std::string &text, int scale, bool small) {
    TRaster r;
    ZintPtr s = NewZint();
    s->symbology = BARCODE_CODE128;
    s->scale = float(scale);
    s->height = 1;
    s->show_hrt = 1;
    s->output_options = small ? SMALL_TEXT : 0;
    if (ZBarcode_Encode_and_Buffer(s.get(), reinterpret_cast<const unsigned char *>(text.data()),
                                   int(text.size()), 0) >= ZINT_ERROR ||
        !s->bitmap)
        return r;
    r.width = s->bitmap_width;
    r.height = s->bitmap_height;
    r.ink.resize(size_t(r.width) * r.height);
    for (size_t i = 0; i < r.ink.size(); ++i)
        r.ink[i] = s->bitmap[i * 3] < 128;
    auto rowHasInk = [&](int y) {
        return std::any_of(r.ink.begin() + ptrdiff_t(y) * r.width,
                           r.ink.begin() + ptrdiff_t(y + 1) * r.width, [](uint8_t v) { return v; });
    };
    while (r.top < r.height && rowHasInk(r.top)) // the bars
        ++r.top;
    return r;
}

// Width of the ink in the text band.
int TextInkWidth(const TRaster &r) {
    int left = r.width, right = -1;
    for (int y = r.top; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (r.Ink(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : right - left + 1;
}

TGlyphFont BuildGlyphFont(int scale, bool small) {
    TGlyphFont font;
    // In a monospaced font a second character adds exactly one cell of ink: if "0" is 5 pixels
    // wide and "00" 12, the advance is 7.
    font.advance = TextInkWidth(RenderCode128Text("00", scale, small)) -
                   TextInkWidth(RenderCode128Text("0", scale, small));
    if (font.advance <= 0)
        return font;
    font.window = 2 * font.advance;
    for (int c = 32; c < 127; ++c) {
        TRaster r = RenderCode128Text(std::string(1, char(c)), scale, small);
        // One glyph that fails to render makes the whole font empty, and with advance 0 every band
        // request returns an empty band.
        if (r.width == 0)
            return TGlyphFont();
        font.height = r.height - r.top;
        std::vector<uint8_t> &g = font.glyphs[c - 32];
        g.assign(size_t(font.window) * font.height, 0);
        // Every one-character symbol has the same width, so every glyph cell starts at the
        // same column; the window starts half a cell before it.
        const int left = r.width / 2 - font.advance;
        for (int y = 0; y < font.height; ++y)
            for (int x = 0; x < font.window; ++x)
                if (left + x >= 0 && left + x < r.width)
                    g[size_t(y) * font.window + x] = r.Ink(left + x, r.top + y);
        int &first = font.inkLeft[c - 32], &last = font.inkRight[c - 32];
        first = last = -1;
        // Scans by column and breaks at the first inked row, so first is the leftmost inked column
        // and last the rightmost; both stay -1 for a glyph without ink, such as the space.
        for (int x = 0; x < font.window; ++x)
            for (int y = 0; y < font.height; ++y)
                if (g[size_t(y) * font.window + x]) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
    }
    return font;
}

// Each scale and size is built once and kept, failed builds too; the map never erases, so the
// returned reference stays valid after the lock is released. A build runs while the lock is held,
// so other callers wait for it.
const TGlyphFont &GlyphFont(int scale, bool small) {
    static std::mutex mutex;
    static std::map<std::pair<int, bool>, TGlyphFont> fonts;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = fonts.find({scale, small});
    if (it == fonts.end())
        it = fonts.emplace(std::make_pair(scale, small), BuildGlyphFont(scale, small)).first;
    return it->second;
}

// The text set in libzint's font, cropped to its ink.
TTextBand RenderTextBand(const std::string &text, int scale, bool small) {
    TTextBand band;
    const TGlyphFont &font = GlyphFont(scale, small);
    if (font.advance <= 0 || font.height <= 0 || text.size() > size_t(kMaxSide))
        return band;
    // Glyph i's window starts at i times the advance, so neighbouring windows overlap and their
    // ink is ORed together. Three characters at advance 7 make 2 x 7 + 14 = 28 columns.
    const int lineWidth = int(text.size() - 1) * font.advance + font.window;
    std::vector<uint8_t> line(size_t(lineWidth) * font.height, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes outside printable ASCII are drawn as '?'.
        if (c < 32 || c > 126)
            c = '?';
        const std::vector<uint8_t> &g = font.glyphs[c - 32];
        for (int y = 0; y < font.height; ++y)
            for (int x = 0; x < font.window; ++x)
                line[size_t(y) * lineWidth + i * font.advance + x] |=
                    g[size_t(y) * font.window + x];
    }
    // Columns are cropped to the ink; rows keep the font's full height.
    int left = lineWidth, right = -1;
    for (int y = 0; y < font.height; ++y)
        for (int x = 0; x < lineWidth; ++x)
            if (line[size_t(y) * lineWidth + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (right < left)
        return band;
    band.width = right - left + 1;
    band.height = font.height;
    band.ink.resize(size_t(band.width) * band.height);
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < band.width; ++x)
            band.ink[size_t(y) * band.width + x] = line[size_t(y) * lineWidth + left + x];
    return band;
}

// The text's pixel scale at a resolution.
int TextScale(int ppi) {
    // 96 ppi gives scale 1, 300 gives 3 (3.125 rounded), 600 gives 6.
    return std::max(1, int(std::lround(ppi / 96.0)));
}

// The size of the band RenderTextBand sets, from the glyphs' inked columns alone.
TTextBand MeasureTextBand(const std::string &text, int scale, bool small) {
    TTextBand band;
    const TGlyphFont &font = GlyphFont(scale, small);
    if (font.advance <= 0 || font.height <= 0 || text.size() > size_t(kMaxSide))
        return band;
    int left = INT_MAX, right = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 126)
            c = '?';
        if (font.inkRight[c - 32] < 0)
            continue;
        // The union of each glyph's inked columns at its window's place is the same span
        // RenderTextBand crops to, so the measured width matches the rendered one without building
        // the line.
        left = std::min(left, int(i) * font.advance + font.inkLeft[c - 32]);
        right = std::max(right, int(i) * font.advance + font.inkRight[c - 32]);
    }
    if (right < left)
        return band;
    band.width = right - left + 1;
    band.height = font.height;
    return band;
}

// The text band under a linear symbol: in libzint's font, or its small one when the text is
// wider than the bars and the small one narrower. Only measured (no ink) unless render.
TTextBand TextBand(const std::string &text, int scale, int64_t barsWidth, bool render) {
    // The small font replaces the normal one only when the normal band is wider than the bars and
    // the small band is narrower than the normal one and not empty.
    auto set = [&](bool small) {
        return render ? RenderTextBand(text, scale, small) : MeasureTextBand(text, scale, small);
    };
    TTextBand band = set(false);
    if (band.width > barsWidth) {
        TTextBand smaller = set(true);
        if (smaller.width > 0 && smaller.width < band.width)
            band = std::move(smaller);
    }
    return band;
}

TPixel32 ResolveColor(uint32_t color, bool background) {
    const TPixel32 black = PixelFromColor(0x000000), white = PixelFromColor(0xFFFFFF);
    if (color == 0x1FFFFFFF) // clNone
        return background ? white : black;
    // A system colour maps to black or white by its index; an index past the table falls back to
    // the role, white for background and black for bars.
    if ((color & 0xFF000000u) == 0x80000000u) {
        // Light by default: scroll bar, menu, window, caption text, borders, highlight
        // text, button face and highlight, inactive caption text, 3D light, info back.
        static const bool light[25] = {1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0,
                                       0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1};
        uint32_t index = color & 0xFFFFFF;
        return index < 25 ? (light[index] ? white : black) : (background ? white : black);
    }
    return PixelFromColor(color & 0xFFFFFF);
}

int RoundPixels(double mm, int ppi) {
    if (!std::isfinite(mm) || mm <= 0)
        return 0;
    return int(std::lround(std::min(mm, 10000.0) / 25.4 * ppi));
}

} // namespace

TBarcodeGenerator::TBarcodeGenerator() = default;

int TBarcodeGenerator::ModulePixels() const {
    return ModuleDots(ppi_);
}

int TBarcodeGenerator::ModuleDots(int dpi) const {
    // At least one dot. Linear modules are multiplied by density clamped to 1..1000: 0.25 mm at 96
    // ppi rounds to 1, and density 3 makes 3. Matrix styles pass density to EncodeMatrixSymbol
    // instead.
    const int module = std::max(1, RoundPixels(barWidthMM_, dpi));
    return IsMatrixStyle(style_) ? module : module * std::clamp(density_, 1, 1000);
}

int TBarcodeGenerator::BarHeightDots(int dpi) const {
    return std::max(1, RoundPixels(heightMM_, dpi));
}

bool TBarcodeGenerator::Encode(TBarcodeSymbol &symbol, std::string &error) const {
    // Painting and the checks before printing ask again for the symbol the last
    // regeneration encoded: the settings have not changed since, so neither has the answer.
    if (!encoded_.Valid) {
        encoded_.Ok = EncodeNow(encoded_.Symbol, encoded_.Error);
        encoded_.Valid = true;
    }
    symbol = encoded_.Symbol;
    error = encoded_.Error;
    return encoded_.Ok;
}

bool TBarcodeGenerator::EncodeNow(TBarcodeSymbol &symbol, std::string &error) const {
    symbol = TBarcodeSymbol();
    error.clear();
    // Refusing empty text here also lets the Codabar branch read the first character.
    if (text_.empty()) {
        error = "Empty barcode text";
        return false;
    }
    try {
        // Matrix styles get the text converted from the system code page to UTF-8; linear styles
        // get its bytes unchanged.
        if (IsMatrixStyle(style_))
            return EncodeMatrixSymbol(style_, CodePage::System().ToUtf8(text_), density_, symbol,
                                      error);
        TSymbolRow row;
        if (!EncodeSymbol(style_, text_, options_ & kCheckDigit, row, error))
            return false;
        symbol.columns = int(row.modules.size());
        // A linear symbol's single row height is 0 here; Layout uses BarHeightDots for it instead.
        symbol.rowHeights.assign(1, 0);
        symbol.modules = std::move(row.modules);
        if (options_ & kShowText)
            symbol.text = std::move(row.text);
    } catch (const std::exception &e) {
        symbol = TBarcodeSymbol();
        error = e.what();
        return false;
    }
    return true;
}

// Each setter acts only on a real change, so setting the same value never marks the result stale
// or calls OnStale.
void TBarcodeGenerator::SetStyle(TBarcodeStyle style) {
    if (style != style_) {
        style_ = style;
        Changed();
    }
}

void TBarcodeGenerator::SetText(std::string text) {
    if (text != text_) {
        text_ = std::move(text);
        Changed();
    }
}

void TBarcodeGenerator::SetOptions(int options) {
    if (options != options_) {
        options_ = options;
        Changed();
    }
}

void TBarcodeGenerator::SetBarWidthMM(float mm) {
    if (mm != barWidthMM_) {
        barWidthMM_ = mm;
        Changed();
    }
}

void TBarcodeGenerator::SetHeightMM(double mm) {
    if (mm != heightMM_) {
        heightMM_ = mm;
        Changed();
    }
}

void TBarcodeGenerator::SetDensity(int density) {
    if (density != density_) {
        density_ = density;
        Changed();
    }
}

void TBarcodeGenerator::SetColorBar(uint32_t color) {
    if (color != colorBar_) {
        colorBar_ = color;
        Changed();
    }
}

void TBarcodeGenerator::SetColorBK(uint32_t color) {
    if (color != colorBK_) {
        colorBK_ = color;
        Changed();
    }
}

void TBarcodeGenerator::SetPixelsPerInch(int ppi) {
    // Values below 1 mean 96 ppi; values above 10000 are capped.
    ppi = ppi < 1 ? 96 : std::min(ppi, 10000);
    if (ppi != ppi_) {
        ppi_ = ppi;
        Changed();
    }
}

// Calls nest; only the outermost EndUpdate regenerates, and only if a setter changed something
// meanwhile.
void TBarcodeGenerator::BeginUpdate() {
    ++updating_;
}

// Takes already made BMP bytes as the result, clears the error and the cached layout and marks
// nothing pending; OnChange is not called.
void TBarcodeGenerator::AdoptResult(std::string bmp) {
    bmp_ = std::move(bmp);
    bitmap_ = TBitmap32();
    lastError_.clear();
    dirty_ = false;
    stale_ = false;
    layout_ = TLayout();
}

void TBarcodeGenerator::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (updating_ > 0 && --updating_ == 0 && dirty_)
        Regenerate();
}

void TBarcodeGenerator::Changed() {
    encoded_.Valid = false;
    if (updating_ > 0)
        dirty_ = true;
    else
        Regenerate();
}

// Nothing is drawn here: the result is only marked stale, the layout dropped and OnStale told;
// Build makes the pixels later.
void TBarcodeGenerator::Regenerate() {
    dirty_ = false;
    stale_ = true;
    layout_ = TLayout();
    if (OnStale)
        OnStale();
}

// Kept until Regenerate, Build or AdoptResult resets it, so repeated size and error queries encode
// and measure once.
const TBarcodeGenerator::TLayout &TBarcodeGenerator::Layout() const {
    if (layout_.Valid)
        return layout_;
    TLayout l;
    l.Valid = true;
    try {
        if (!text_.empty() && Encode(l.Symbol, l.Error)) {
            const int64_t module = ModulePixels();
            l.BarsWidth = int64_t(l.Symbol.columns) * module;
            // Pixel rows of each symbol row: a linear symbol's one row is the bar height.
            for (int h : l.Symbol.rowHeights)
                l.RowPixels.push_back(l.Symbol.Linear() ? BarHeightDots(ppi_) : h * module);
            for (int64_t h : l.RowPixels)
                l.BarsHeight += std::min<int64_t>(h, kMaxSide + 1);
            // The band's size; its ink is set when a bitmap is built.
            if (!l.Symbol.text.empty())
                l.Band = TextBand(l.Symbol.text, TextScale(ppi_), l.BarsWidth, false);
            // The text band can be wider than the bars, and then it sets the bitmap's width.
            const int64_t width = std::max<int64_t>(l.BarsWidth, l.Band.width);
            const int64_t height = l.BarsHeight + l.Band.height;
            // Too large a symbol leaves Width and Height 0, so Build draws nothing and keeps the
            // error.
            if (width > kMaxSide || height > kMaxSide || width * height > TBitmap32::kMaxPixels) {
                l.Error = "Barcode too large";
            } else {
                l.Width = int(width);
                l.Height = int(height);
            }
        }
    } catch (const std::exception &e) {
        l = TLayout();
        l.Valid = true;
        l.Error = e.what();
    }
    layout_ = std::move(l);
    return layout_;
}

TBarcodeGenerator::TSize TBarcodeGenerator::ResultSize() const {
    // While stale, the size comes from the layout without making any pixels.
    if (!stale_)
        return {bitmap_.Width(), bitmap_.Height()};
    const TLayout &l = Layout();
    return {l.Width, l.Height};
}

const std::string &TBarcodeGenerator::LastError() const {
    return stale_ ? Layout().Error : lastError_;
}

void TBarcodeGenerator::Build() const {
    // stale_ is cleared first so that LastError and ResultSize answer from the built result from
    // now on.
    stale_ = false;
    const TLayout &l = Layout();
    TBitmap32 bitmap;
    std::string error = l.Error;
    try {
        if (l.Width > 0 && l.Height > 0) {
            const TBarcodeSymbol &symbol = l.Symbol;
            const int64_t module = ModulePixels();
            const int64_t width = l.Width;
            const TPixel32 ink = ResolveColor(colorBar_, false);
            bitmap.SetSize(l.Width, l.Height, ResolveColor(colorBK_, true));
            // Bars are centred under a wider text band: a 120-pixel bitmap with 100-pixel bars
            // starts them at 10.
            const int barsLeft = int((width - l.BarsWidth) / 2);
            int top = 0;
            for (int r = 0; r < symbol.Rows(); ++r) {
                const int bottom = top + int(l.RowPixels[size_t(r)]);
                for (int x = 0; x < symbol.columns;) {
                    if (!symbol.Dark(r, x)) {
                        ++x;
                        continue;
                    }
                    int end = x + 1;
                    while (end < symbol.columns && symbol.Dark(r, end))
                        ++end;
                    bitmap.FillRect(barsLeft + int(x * module), top, barsLeft + int(end * module),
                                    bottom, ink);
                    x = end;
                }
                top = bottom;
            }
            // Only here is the band rendered with ink; Layout only measured it.
            const TTextBand band = symbol.text.empty()
                                       ? TTextBand()
                                       : TextBand(symbol.text, TextScale(ppi_), l.BarsWidth, true);
            const int textLeft = int((width - band.width) / 2);
            for (int y = 0; y < band.height; ++y)
                for (int x = 0; x < band.width; ++x)
                    if (band.ink[size_t(y) * band.width + x])
                        bitmap.SetPixel(textLeft + x, int(l.BarsHeight) + y, ink);
        }
    } catch (const std::exception &e) {
        bitmap = TBitmap32();
        error = e.what();
    }
    lastError_ = error;
    layout_ = TLayout(); // the symbol and text band are no longer needed
    // Bars and text are drawn in two colours only: a 1-bit bitmap keeps forms small.
    std::string bmp = bitmap.Empty() ? std::string()
                                     : EncodeBmp1(bitmap, ResolveColor(colorBK_, true),
                                                  ResolveColor(colorBar_, false));
    // OnChange fires only when the BMP bytes differ, so a rebuild that gives the same picture
    // stays silent.
    if (bmp != bmp_) {
        bmp_ = std::move(bmp);
        bitmap_ = std::move(bitmap);
        if (OnChange)
            OnChange();
    }
}

} // namespace pressel
