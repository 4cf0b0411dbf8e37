#include "barcode/MatrixBarcode.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

namespace pressel {

namespace {

bool IsAscii(const std::string &s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr int kUtf8Eci = 26;

// ---- QR Code mask choice -----------------------------------------------------------------
// libzint tries the eight data masks of a QR Code one after the other, module by module, and
// keeps the one of least penalty; that is most of its time for a small symbol. For symbols of
// up to 64 modules a side the choice is made here on rows of bits, from the symbol libzint
// encodes with the first mask: the same penalties, hence the same symbol.

constexpr int kMaxFastSide = 64;
using QrRows = std::array<uint64_t, kMaxFastSide>; // bit x of row y: the module (x, y)

uint64_t Span(int from, int to) { // bits from..to
    return (to >= 63 ? ~uint64_t(0) : (uint64_t(1) << (to + 1)) - 1) & ~((uint64_t(1) << from) - 1);
}

// The modules a mask does not touch: finders with their separators, timing patterns,
// alignment patterns, format and version information.
void QrFunctionRows(int version, int n, QrRows &rows) {
    rows.fill(0);
    auto box = [&](int x0, int y0, int x1, int y1) {
        for (int y = std::max(y0, 0); y <= std::min(y1, n - 1); ++y)
            rows[size_t(y)] |= Span(std::max(x0, 0), std::min(x1, n - 1));
    };
    box(0, 0, 8, 8);         // finder, separator, format information
    box(n - 8, 0, n - 1, 8); // the same at the top right
    box(0, n - 8, 8, n - 1); // and at the bottom left, with the dark module
    box(0, 6, n - 1, 6);     // timing patterns
    box(6, 0, 6, n - 1);
    if (version >= 7) {
        box(0, n - 11, 5, n - 9);
        box(n - 11, 0, n - 9, 5);
    }
    if (version >= 2) {
        const int count = version / 7 + 2;
        const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
        std::array<int, 7> at{};
        at[0] = 6;
        for (int i = count - 1, p = n - 7; i >= 1; --i, p -= step)
            at[size_t(i)] = p;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) {
                const int cx = at[size_t(i)], cy = at[size_t(j)];
                const bool inFinder =
                    (cx < 9 && cy < 9) || (cx < 9 && cy > n - 9) || (cx > n - 9 && cy < 9);
                if (!inFinder)
                    box(cx - 2, cy - 2, cx + 2, cy + 2);
            }
    }
}

bool QrMaskDark(int mask, int x, int y) {
    switch (mask) {
    case 0:
        return ((y + x) & 1) == 0;
    case 1:
        return (y & 1) == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (y + x) % 3 == 0;
    case 4:
        return (((y / 2) + (x / 3)) & 1) == 0;
    case 5:
        return (y * x) % 6 == 0;
    case 6:
        return ((((y * x) & 1) + ((y * x) % 3)) & 1) == 0;
    default:
        return ((((y + x) & 1) + ((y * x) % 3)) & 1) == 0;
    }
}

// The eight masks of a version, limited to the modules they touch (kept per thread).
const std::array<QrRows, 8> &QrMasks(int version, int n) {
    thread_local std::array<std::unique_ptr<std::array<QrRows, 8>>, 12> kept;
    auto &masks = kept[size_t(version)];
    if (!masks) {
        masks = std::make_unique<std::array<QrRows, 8>>();
        QrRows function;
        QrFunctionRows(version, n, function);
        for (int m = 0; m < 8; ++m)
            for (int y = 0; y < n; ++y) {
                uint64_t w = 0;
                for (int x = 0; x < n; ++x)
                    w |= uint64_t(QrMaskDark(m, x, y)) << x;
                (*masks)[size_t(m)][size_t(y)] = w & ~function[size_t(y)];
            }
    }
    return *masks;
}

// The 15 bits of the format information for the level bits (L 01, M 00, Q 11, H 10) and
// the mask.
uint32_t QrFormatBits(int level, int mask) {
    const uint32_t data = uint32_t(level << 3 | mask);
    uint32_t rem = data << 10;
    for (int i = 14; i >= 10; --i)
        if (rem & (1u << i))
            rem ^= 0x537u << (i - 10);
    return ((data << 10) | rem) ^ 0x5412u;
}

// Where bit i of the format information goes, (x, y); the second copy follows.
struct QrPlace {
    int x, y;
};
template <class F> void ForFormatPlaces(int n, F &&f) {
    for (int i = 0; i < 6; ++i)
        f(i, QrPlace{8, i});
    f(6, QrPlace{8, 7});
    f(7, QrPlace{8, 8});
    f(8, QrPlace{7, 8});
    for (int i = 9; i < 15; ++i)
        f(i, QrPlace{14 - i, 8});
    for (int i = 0; i < 8; ++i)
        f(i, QrPlace{n - 1 - i, 8});
    for (int i = 8; i < 15; ++i)
        f(i, QrPlace{8, n - 15 + i});
}

// Runs of five or more modules of a colour: 3 and one more for each further module.
int RunPenalty(uint64_t w, int n) {
    const uint64_t same = ~(w ^ (w >> 1)); // x and x + 1 alike
    const uint64_t five = same & (same >> 1) & (same >> 2) & (same >> 3) & Span(0, n - 5);
    return std::popcount(five) + 2 * std::popcount(five & ~(five << 1));
}

// Finder-like 1011101 with four light modules (or the edge) before or after it.
int FinderPenalty(uint64_t w, int n) {
    if (n < 7)
        return 0;
    const uint64_t match =
        w & ~(w >> 1) & (w >> 2) & (w >> 3) & (w >> 4) & ~(w >> 5) & (w >> 6) & Span(0, n - 7);
    if (!match)
        return 0;
    const uint64_t lightBefore = ~((w << 1) | (w << 2) | (w << 3) | (w << 4));
    const uint64_t lightAfter = ~((w >> 7) | (w >> 8) | (w >> 9) | (w >> 10));
    return 40 * std::popcount(match & (lightBefore | lightAfter));
}

int QrPenalty(const QrRows &rows, int n) {
    QrRows cols{};
    for (int y = 0; y < n; ++y)
        for (uint64_t w = rows[size_t(y)]; w; w &= w - 1)
            cols[size_t(std::countr_zero(w))] |= uint64_t(1) << y;
    int penalty = 0, dark = 0;
    for (int i = 0; i < n; ++i) {
        penalty += RunPenalty(rows[size_t(i)], n) + RunPenalty(cols[size_t(i)], n);
        penalty += FinderPenalty(rows[size_t(i)], n) + FinderPenalty(cols[size_t(i)], n);
        dark += std::popcount(rows[size_t(i)]);
    }
    for (int y = 0; y + 1 < n; ++y) { // 2 x 2 blocks of a colour
        const uint64_t a = rows[size_t(y)], b = rows[size_t(y) + 1];
        const uint64_t down = ~(a ^ b), across = ~(a ^ (a >> 1));
        penalty += 3 * std::popcount(down & (down >> 1) & across & Span(0, n - 2));
    }
    const double percentage = (100.0 * dark) / (n * n);
    return penalty + 10 * int(std::fabs(percentage - 50.0) / 5.0);
}

// The symbol libzint made with mask first (its format information read back to check)
// masked instead with the mask of least penalty. False when the symbol is not one this
// choice handles.
bool ChooseQrMask(const zint_symbol &z, int first, QrRows &rows) {
    const int n = z.width;
    if (n != z.rows || n > kMaxFastSide || n < 21 || (n - 17) % 4 != 0)
        return false;
    const int version = (n - 17) / 4;
    for (int y = 0; y < n; ++y) {
        uint64_t w = 0;
        for (int x = 0; x < n; ++x)
            w |= uint64_t((z.encoded_data[y][x >> 3] >> (x & 7)) & 1) << x;
        rows[size_t(y)] = w;
    }
    auto dark = [&](const QrRows &r, QrPlace p) { return (r[size_t(p.y)] >> p.x) & 1; };
    uint32_t format = 0;
    bool copiesAgree = true;
    std::array<int, 15> seen{};
    ForFormatPlaces(n, [&](int i, QrPlace p) {
        const uint32_t bit = uint32_t(dark(rows, p));
        if (seen[size_t(i)]++ == 0)
            format |= bit << i;
        else if (((format >> i) & 1) != bit)
            copiesAgree = false;
    });
    int level = -1;
    for (int l = 0; l < 4; ++l)
        if (QrFormatBits(l, first) == format)
            level = l;
    if (!copiesAgree || level < 0)
        return false;

    const std::array<QrRows, 8> &masks = QrMasks(version, n);
    QrRows best = rows;
    int bestPenalty = 0;
    for (int m = 0; m < 8; ++m) {
        QrRows candidate;
        for (int y = 0; y < n; ++y)
            candidate[size_t(y)] =
                rows[size_t(y)] ^ masks[size_t(first)][size_t(y)] ^ masks[size_t(m)][size_t(y)];
        const uint32_t bits = QrFormatBits(level, m);
        ForFormatPlaces(n, [&](int i, QrPlace p) {
            const uint64_t at = uint64_t(1) << p.x;
            candidate[size_t(p.y)] = (candidate[size_t(p.y)] & ~at) | (((bits >> i) & 1) ? at : 0);
        });
        const int penalty = QrPenalty(candidate, n);
        if (m == 0 || penalty < bestPenalty) {
            bestPenalty = penalty;
            best = candidate;
        }
    }
    rows = best;
    return true;
}

} // namespace

bool EncodeMatrixSymbol(TBarcodeStyle style, const std::string &utf8, int density,
                        TBarcodeSymbol &symbol, std::string &error) {
    symbol = TBarcodeSymbol();
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s)
        throw std::bad_alloc();
    switch (style) {
    case bsQRCode:
        s->symbology = BARCODE_QRCODE;
        s->option_1 = std::clamp(density, 1, 4);
        break;
    case bsDataMatrix:
        s->symbology = BARCODE_DATAMATRIX;
        s->option_3 = DM_SQUARE;
        break;
    case bsPDF417:
        s->symbology = BARCODE_PDF417;
        s->option_1 = std::clamp(density, 0, 8);
        break;
    default:
        error = "Not a two-dimensional barcode style";
        return false;
    }
    s->input_mode = DATA_MODE;
    if (!IsAscii(utf8))
        s->eci = kUtf8Eci;
    // QR Code: libzint masks with the first mask, the choice of the mask is made below.
    constexpr int kFirstMask = 0;
    if (style == bsQRCode)
        s->option_3 = (kFirstMask + 1) << 8;
    int result = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(utf8.data()),
                                 int(utf8.size()));
    QrRows qr;
    bool qrChosen = false;
    if (style == bsQRCode && result < ZINT_ERROR) {
        qrChosen = ChooseQrMask(*s, kFirstMask, qr);
        if (!qrChosen) { // a symbol this choice does not handle: libzint chooses
            ZBarcode_Clear(s.get());
            s->option_3 = 0;
            result = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(utf8.data()),
                                     int(utf8.size()));
        }
    }
    if (result >= ZINT_ERROR) {
        error = s->errtxt;
        return false;
    }
    const int maxColumns = int(sizeof s->encoded_data[0] * 8);
    const int maxRows = int(sizeof s->encoded_data / sizeof s->encoded_data[0]);
    if (s->rows < 1 || s->rows > maxRows || s->width < 1 || s->width > maxColumns) {
        error = "Unexpected symbol layout";
        return false;
    }
    // Rows of height 0 share what the symbol's height leaves to them (PDF417: all rows).
    float fixed = 0;
    int shared = 0;
    for (int r = 0; r < s->rows; ++r) {
        if (s->row_height[r] > 0)
            fixed += s->row_height[r];
        else
            ++shared;
    }
    const float share = shared > 0 ? (s->height - fixed) / float(shared) : 0;
    symbol.columns = s->width;
    symbol.rowHeights.resize(size_t(s->rows));
    symbol.modules.resize(size_t(s->rows) * size_t(s->width));
    for (int r = 0; r < s->rows; ++r) {
        const float h = s->row_height[r] > 0 ? s->row_height[r] : share;
        symbol.rowHeights[size_t(r)] = std::max(1, int(std::lround(h)));
        for (int x = 0; x < s->width; ++x)
            symbol.modules[size_t(r) * size_t(s->width) + size_t(x)] =
                qrChosen ? (qr[size_t(r)] >> x) & 1 : (s->encoded_data[r][x >> 3] >> (x & 7)) & 1;
    }
    return true;
}

} // namespace pressel
