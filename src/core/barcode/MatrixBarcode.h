// The two-dimensional barcode styles (QR Code, Data Matrix, PDF417), encoded on libzint.
//
// The text arrives in UTF-8. Plain ASCII is encoded as it is; any other text is encoded
// as its UTF-8 bytes behind the ECI designator 26 (UTF-8), so that a reader gives back
// the same characters (Chinese included) instead of guessing a character set.
//
// The error-correction level comes from the barcode's Density:
// - QR Code: 1 = L (about 7% of the symbol can be restored), 2 = M (15%), 3 = Q (25%),
//   4 = H (30%); below 1 means L, above 4 means H.
// - PDF417: the security level 0 to 8 (2^(level+1) error-correction codewords); below 0
//   means 0, above 8 means 8.
// - Data Matrix ECC 200 has a fixed error correction for each size: Density is ignored.
// Data Matrix symbols are always square; QR Code and Data Matrix take the smallest size
// that holds the text, PDF417 the number of columns libzint chooses for it.
#pragma once
#include "barcode/BarcodeGenerator.h"

#include <string>

namespace pressel {

// Encodes utf8 in a two-dimensional style: one symbol row for each module row of the
// symbol (rowHeights in modules: 1 for QR Code and Data Matrix, the row height libzint
// gives PDF417, usually 3). False with the reason in error when the text does not fit
// the symbology.
bool EncodeMatrixSymbol(TBarcodeStyle style, const std::string &utf8, int density,
                        TBarcodeSymbol &symbol, std::string &error);

} // namespace pressel
