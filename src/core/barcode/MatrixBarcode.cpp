#include "barcode/MatrixBarcode.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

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

// The eight masks of a version, limited to the modules they touch, each with the format
// information of a level and the mask: as rows and as columns (bit y of column x: the module
// (x, y)). On a symbol whose format information is light, one exclusive or applies a mask
// and writes its format information. Kept per thread.
struct QrMaskSet {
    std::array<QrRows, 8> rows, columns;
};

const QrMaskSet &QrMasks(int version, int level, int n) {
    thread_local std::array<std::array<std::unique_ptr<QrMaskSet>, 4>, 12> kept;
    auto &masks = kept[size_t(version)][size_t(level)];
    if (!masks) {
        masks = std::make_unique<QrMaskSet>();
        QrRows function;
        QrFunctionRows(version, n, function);
        for (int m = 0; m < 8; ++m) {
            QrRows &rows = masks->rows[size_t(m)], &columns = masks->columns[size_t(m)];
            rows.fill(0);
            columns.fill(0);
            auto dark = [&](int x, int y) {
                rows[size_t(y)] |= uint64_t(1) << x;
                columns[size_t(x)] |= uint64_t(1) << y;
            };
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (QrMaskDark(m, x, y) && !((function[size_t(y)] >> x) & 1))
                        dark(x, y);
            const uint32_t bits = QrFormatBits(level, m);
            ForFormatPlaces(n, [&](int i, QrPlace p) {
                if ((bits >> i) & 1)
                    dark(p.x, p.y);
            });
        }
    }
    return *masks;
}

// Counting the bits of a row: the processor's popcnt instruction where it has one (the
// penalty below is compiled a second time for it), else bit arithmetic inline, not the
// library call std::popcount makes for a processor of the baseline.
constexpr int SoftPopcount(uint64_t w) {
    w -= (w >> 1) & 0x5555555555555555u;
    w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((w * 0x0101010101010101u) >> 56);
}
static_assert(SoftPopcount(0) == 0 && SoftPopcount(~uint64_t(0)) == 64 &&
              SoftPopcount(0x8000000000000001u) == 2 && SoftPopcount(0xF0F0u) == 8);

struct SoftCount {
    [[gnu::always_inline]] static int Count(uint64_t w) { return SoftPopcount(w); }
};
struct HardCount { // inlined only into a function compiled for popcnt
    [[gnu::always_inline]] static int Count(uint64_t w) { return __builtin_popcountll(w); }
};

// Runs of five or more modules of a colour: 3 and one more for each further module. starts:
// the modules a run of five can start at.
template <class P> [[gnu::always_inline]] inline int RunPenalty(uint64_t w, uint64_t starts) {
    const uint64_t same = ~(w ^ (w >> 1)); // x and x + 1 alike
    const uint64_t five = same & (same >> 1) & (same >> 2) & (same >> 3) & starts;
    return P::Count(five) + 2 * P::Count(five & ~(five << 1));
}

// Finder-like 1011101 with four light modules (or the edge) before or after it. starts: the
// modules the seven can start at.
template <class P> [[gnu::always_inline]] inline int FinderPenalty(uint64_t w, uint64_t starts) {
    const uint64_t match =
        w & ~(w >> 1) & (w >> 2) & (w >> 3) & (w >> 4) & ~(w >> 5) & (w >> 6) & starts;
    if (!match)
        return 0;
    const uint64_t lightBefore = ~((w << 1) | (w << 2) | (w << 3) | (w << 4));
    const uint64_t lightAfter = ~((w >> 7) | (w >> 8) | (w >> 9) | (w >> 10));
    return 40 * P::Count(match & (lightBefore | lightAfter));
}

// The penalty of a symbol of n >= 21 modules a side, given as rows and as columns.
template <class P>
[[gnu::always_inline]] inline int QrPenalty(const QrRows &rows, const QrRows &cols, int n) {
    const uint64_t runStarts = Span(0, n - 5), finderStarts = Span(0, n - 7);
    const uint64_t blockStarts = Span(0, n - 2);
    int penalty = 0, dark = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t row = rows[size_t(i)], col = cols[size_t(i)];
        penalty += RunPenalty<P>(row, runStarts) + RunPenalty<P>(col, runStarts);
        penalty += FinderPenalty<P>(row, finderStarts) + FinderPenalty<P>(col, finderStarts);
        dark += P::Count(row);
    }
    for (int y = 0; y + 1 < n; ++y) { // 2 x 2 blocks of a colour
        const uint64_t a = rows[size_t(y)], b = rows[size_t(y) + 1];
        const uint64_t down = ~(a ^ b), across = ~(a ^ (a >> 1));
        penalty += 3 * P::Count(down & (down >> 1) & across & blockStarts);
    }
    const double percentage = (100.0 * dark) / (n * n);
    return penalty + 10 * int(std::fabs(percentage - 50.0) / 5.0);
}

int QrPenaltySoft(const QrRows &rows, const QrRows &cols, int n) {
    return QrPenalty<SoftCount>(rows, cols, n);
}
[[gnu::target("popcnt")]] int QrPenaltyHard(const QrRows &rows, const QrRows &cols, int n) {
    return QrPenalty<HardCount>(rows, cols, n);
}

bool HavePopcount() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    return have;
}

// The symbol libzint made with mask first (its format information read back to check)
// masked instead with the mask of least penalty. False when the symbol is not one this
// choice handles.
bool ChooseQrMask(const zint_symbol &z, int first, QrRows &rows) {
    const int n = z.width;
    if (n != z.rows || n > kMaxFastSide || n < 21 || (n - 17) % 4 != 0)
        return false;
    const int version = (n - 17) / 4;
    const uint64_t inSymbol = Span(0, n - 1);
    for (int y = 0; y < n; ++y) {
        uint64_t w = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&w, z.encoded_data[y], sizeof w); // bit x of byte x / 8: bit x
        } else {
            for (int x = 0; x < n; ++x)
                w |= uint64_t((z.encoded_data[y][x >> 3] >> (x & 7)) & 1) << x;
        }
        rows[size_t(y)] = w & inSymbol;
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

    // Masks are changes of single modules, so the columns are turned out of the rows once,
    // for the symbol without mask and format information, and each mask is then applied to
    // rows and columns alike.
    const QrMaskSet &masks = QrMasks(version, level, n);
    QrRows plainRows, plainColumns{};
    for (int y = 0; y < n; ++y)
        plainRows[size_t(y)] = rows[size_t(y)] ^ masks.rows[size_t(first)][size_t(y)];
    for (int y = 0; y < n; ++y)
        for (uint64_t w = plainRows[size_t(y)]; w; w &= w - 1)
            plainColumns[size_t(std::countr_zero(w))] |= uint64_t(1) << y;

    const auto penaltyOf = HavePopcount() ? QrPenaltyHard : QrPenaltySoft;
    int best = 0, bestPenalty = 0;
    QrRows columns;
    for (int m = 0; m < 8; ++m) {
        for (int i = 0; i < n; ++i) {
            rows[size_t(i)] = plainRows[size_t(i)] ^ masks.rows[size_t(m)][size_t(i)];
            columns[size_t(i)] = plainColumns[size_t(i)] ^ masks.columns[size_t(m)][size_t(i)];
        }
        const int penalty = penaltyOf(rows, columns, n);
        if (m == 0 || penalty < bestPenalty) {
            bestPenalty = penalty;
            best = m;
        }
    }
    for (int y = 0; y < n; ++y)
        rows[size_t(y)] = plainRows[size_t(y)] ^ masks.rows[size_t(best)][size_t(y)];
    return true;
}

// The modules of a row, one byte each (1 = dark), from its bits: bit x % 8 of byte x / 8 is
// module x. Eight modules at a time.
void SpreadRow(const unsigned char *bits, int width, uint8_t *out) {
    static constexpr auto kSpread = [] {
        std::array<std::array<uint8_t, 8>, 256> spread{};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                spread[size_t(b)][size_t(i)] = uint8_t((b >> i) & 1);
        return spread;
    }();
    int x = 0;
    for (; x + 8 <= width; x += 8)
        std::memcpy(out + x, kSpread[bits[x >> 3]].data(), 8);
    for (; x < width; ++x)
        out[x] = uint8_t((bits[x >> 3] >> (x & 7)) & 1);
}

// ZBarcode_Create allocates and initialises a symbol of some 30 KB, a good part of the cost of
// a small QR Code. Each thread keeps one symbol instead and brings it back before each
// encode to what ZBarcode_Create makes: the settings (the fields before the output, which
// an encode may also change) copied from a symbol as created, the output cleared.
class ZintSymbol {
public:
    ZintSymbol() : symbol_(Create()), created_(Create()) {}

    // The symbol as ZBarcode_Create leaves it.
    zint_symbol &Fresh() {
        zint_symbol &s = *symbol_;
        if (!rowsHoldOutput_) { // an encode that failed may have set modules of other rows
            std::memset(s.encoded_data, 0, sizeof s.encoded_data);
            s.rows = 0;
        }
        ZBarcode_Clear(&s); // the modules of the rows used, the heights, the text, any image
        std::memset(s.errtxt, 0, sizeof s.errtxt);
        std::memcpy(static_cast<void *>(&s), created_.get(), kSettings);
        s.fgcolor = created_->fgcolor == created_->fgcolour ? s.fgcolour : created_->fgcolor;
        s.bgcolor = created_->bgcolor == created_->bgcolour ? s.bgcolour : created_->bgcolor;
        rowsHoldOutput_ = false;
        return s;
    }
    // After an encode that succeeded: no module is set outside its rows.
    void Succeeded() {
        rowsHoldOutput_ =
            symbol_->rows >= 0 && size_t(symbol_->rows) <= std::size(symbol_->encoded_data);
    }

private:
    using Owned = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;
    static constexpr size_t kSettings = offsetof(zint_symbol, text);
    static Owned Create() {
        Owned s(ZBarcode_Create(), ZBarcode_Delete);
        if (!s)
            throw std::bad_alloc();
        return s;
    }
    Owned symbol_, created_;
    bool rowsHoldOutput_ = true;
};

} // namespace

bool EncodeMatrixSymbol(TBarcodeStyle style, const std::string &utf8, int density,
                        TBarcodeSymbol &symbol, std::string &error) {
    symbol = TBarcodeSymbol();
    if (style != bsQRCode && style != bsDataMatrix && style != bsPDF417) {
        error = "Not a two-dimensional barcode style";
        return false;
    }
    const bool ascii = IsAscii(utf8);
    thread_local ZintSymbol kept;
    // QR Code: libzint masks with the first mask (qrMask is the mask + 1), the choice of
    // the mask is made below; qrMask 0 lets libzint choose.
    auto encode = [&](int qrMask) {
        zint_symbol &z = kept.Fresh();
        switch (style) {
        case bsQRCode:
            z.symbology = BARCODE_QRCODE;
            z.option_1 = std::clamp(density, 1, 4);
            z.option_3 = qrMask << 8;
            break;
        case bsDataMatrix:
            z.symbology = BARCODE_DATAMATRIX;
            z.option_3 = DM_SQUARE;
            break;
        default:
            z.symbology = BARCODE_PDF417;
            z.option_1 = std::clamp(density, 0, 8);
            break;
        }
        z.input_mode = DATA_MODE;
        if (!ascii)
            z.eci = kUtf8Eci;
        const int result = ZBarcode_Encode(&z, reinterpret_cast<const unsigned char *>(utf8.data()),
                                           int(utf8.size()));
        return std::pair<zint_symbol *, int>(&z, result);
    };
    constexpr int kFirstMask = 0;
    auto [s, result] = encode(style == bsQRCode ? kFirstMask + 1 : 0);
    QrRows qr;
    bool qrChosen = false;
    if (style == bsQRCode && result < ZINT_ERROR) {
        qrChosen = ChooseQrMask(*s, kFirstMask, qr);
        if (!qrChosen) { // a symbol this choice does not handle: libzint chooses
            kept.Succeeded();
            std::tie(s, result) = encode(0);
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
    kept.Succeeded();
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
    uint8_t *module = symbol.modules.data();
    for (int r = 0; r < s->rows; ++r) {
        const float h = s->row_height[r] > 0 ? s->row_height[r] : share;
        symbol.rowHeights[size_t(r)] = std::max(1, int(std::lround(h)));
        if (qrChosen) {
            unsigned char bytes[8];
            for (size_t i = 0; i < 8; ++i)
                bytes[i] = static_cast<unsigned char>(qr[size_t(r)] >> (8 * i));
            SpreadRow(bytes, s->width, module);
        } else {
            SpreadRow(s->encoded_data[r], s->width, module);
        }
        module += s->width;
    }
    return true;
}

} // namespace pressel
