#include "barcode/MatrixBarcode.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace pressel {

namespace {

bool IsAscii(const std::string &s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr int kUtf8Eci = 26;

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
    const int result = ZBarcode_Encode(
        s.get(), reinterpret_cast<const unsigned char *>(utf8.data()), int(utf8.size()));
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
                (s->encoded_data[r][x >> 3] >> (x & 7)) & 1;
    }
    return true;
}

} // namespace pressel
