// barcode/ renders barcode symbols, as bitmaps (this file, with the two-dimensional styles
// in MatrixBarcode) and as printer-dot rectangles on a canvas (BarcodeDraw). It includes
// canvas/ and text/ only.
//
// Renders a barcode symbol into a bitmap from the barcode object's settings, on libzint:
// the linear styles Code 39, Code 128 A/B/C, Interleaved 2 of 5, Codabar, EAN-8/13,
// UPC-A/E and the two-dimensional styles QR Code, Data Matrix and PDF417.
//
// Resolution: one bitmap pixel is one form pixel. A module (the narrowest bar or space)
// is max(1, round(BarWidthMM / 25.4 x PixelsPerInch)) x Density pixels wide, so every
// bar of the symbol is a whole number of modules of exactly the same pixel width. The
// bars are round(HeightMM / 25.4 x PixelsPerInch) pixels high; with ShowText a band with
// the human-readable text follows below them, centred. The bitmap has no quiet zone of
// its own: the symbol starts at its left edge (the form places it on white paper).
//
// For a linear style Density multiplies the module width (1 keeps BarWidthMM, 2 doubles it).
// The wide elements of Code 39, Interleaved 2 of 5 and Codabar are three modules wide.
// The text is libzint's raster font at round(PixelsPerInch / 96) times its size, its
// small variant when the normal one would be wider than the bars (UPC-E at one pixel a
// module); a text still wider than the bars widens the bitmap and the bars are centred.
//
// Check digits (option bit 1, CheckCRC):
// - Code 39: adds the modulo 43 check character; Codabar: the modulo 16 one;
//   Interleaved 2 of 5: the modulo 10 one (a leading 0 makes the digit count even).
// - Code 128 always carries its modulo 103 check symbol; the option changes nothing.
// - EAN-8, EAN-13, UPC-A and UPC-E always carry their check digit. With the option the
//   text holds the digits without it (7, 12, 11, or 6 / 7 for UPC-E) and the generator
//   computes it, or the full number whose check digit is then verified; without the
//   option the text must be the full number (8, 13, 12, 8 digits) with a correct check
//   digit. UPC-E numbers start with number system 0 or 1 (a 6-digit text means 0).
// Code 128 A, B and C use only their own code set: A takes ASCII 0 to 95, B ASCII 32 to
// 127, C an even number of digits. Code 39 takes digits, capitals (small letters are
// raised), space and - . $ / + %. Codabar text that does not begin with a start
// character A to D is framed as A...A.
//
// Two-dimensional styles (MatrixBarcode.h): the text, in the system code page, is encoded
// as UTF-8; Density holds the error-correction level (QR Code 1 to 4 = L, M, Q, H; PDF417
// 0 to 8; ignored by Data Matrix) and so does not widen the module. The modules are
// square, ModulePixels on each side; HeightMM does not apply (a PDF417 row is as many
// modules high as libzint makes it, usually 3), and neither do the options: no text is
// drawn under the symbol.
//
// A text that cannot be encoded gives an empty bitmap and LastError says why.
#pragma once
#include "canvas/Bitmap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pressel {

enum TBarcodeStyle {
    bsCode39,
    bsCode128A,
    bsCode128B,
    bsCode128C,
    bsCode25Interleaved,
    bsCodabar,
    bsEAN8,
    bsEAN13,
    bsUPCA,
    bsUPCE,
    bsQRCode,
    bsDataMatrix,
    bsPDF417
};

// QR Code, Data Matrix and PDF417: a matrix of modules rather than a row of bars.
inline bool IsMatrixStyle(TBarcodeStyle style) {
    return style == bsQRCode || style == bsDataMatrix || style == bsPDF417;
}

// A symbol in modules, for drawing at any resolution (a printer, a PDF) with every bar
// and module a whole number of device dots.
struct TBarcodeSymbol {
    int columns = 0; // width in modules
    // Height of each row in modules, top to bottom. A linear symbol has one row of height
    // 0, which stands for the bar height the object gives.
    std::vector<int> rowHeights;
    std::vector<uint8_t> modules; // rows x columns, row by row; 1 = dark
    std::string text;             // human-readable text under a linear symbol
    bool Linear() const { return rowHeights.size() == 1 && rowHeights[0] == 0; }
    int Rows() const { return int(rowHeights.size()); }
    bool Dark(int row, int column) const {
        return modules[size_t(row) * size_t(columns) + size_t(column)] != 0;
    }
};

// The human-readable text under a linear symbol, one byte a pixel (1 = ink).
struct TBarcodeTextBand {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;
};

// The bitmap, its BMP and the text band are made only when asked for (a screen, an image,
// a form file); a printer or a PDF draws the symbol from Encode and never asks. Its size
// and LastError are known without them.
class TBarcodeGenerator {
public:
    static constexpr int kShowText = 1;   // option bit 0: human-readable text under the bars
    static constexpr int kCheckDigit = 2; // option bit 1: compute and add the check digit

    TBarcodeGenerator();

    // Called when the bitmap is made and differs from the one made before.
    std::function<void()> OnChange;
    // Called after every change of the settings: the bitmap is made anew when next asked for.
    std::function<void()> OnStale;

    void SetStyle(TBarcodeStyle style);
    // Bytes in the system code page; the linear styles encode ASCII only.
    void SetText(std::string text);
    void SetOptions(int options);
    void SetBarWidthMM(float mm);
    void SetHeightMM(double mm);
    void SetDensity(int density);
    // Colours are 0x00BBGGRR; system colours (0x80000000 + index) become black or white
    // by their usual lightness, clNone becomes white for the background, black for bars.
    void SetColorBar(uint32_t color);
    void SetColorBK(uint32_t color);
    // The form's resolution; values below 1 mean 96.
    void SetPixelsPerInch(int ppi);

    // Setters between BeginUpdate and the matching EndUpdate regenerate only once, at the end.
    void BeginUpdate();
    void EndUpdate();

    TBarcodeStyle Style() const { return style_; }
    const std::string &Text() const { return text_; }
    int Options() const { return options_; }
    float BarWidthMM() const { return barWidthMM_; }
    double HeightMM() const { return heightMM_; }
    int Density() const { return density_; }
    uint32_t ColorBar() const { return colorBar_; }
    uint32_t ColorBK() const { return colorBK_; }
    int PixelsPerInch() const { return ppi_; }

    // The symbol as a complete 24-bit BMP file; empty when the text cannot be encoded.
    const std::string &BmpData() const {
        if (stale_)
            Build();
        return bmp_;
    }
    // Takes bmp as the result for the current settings without generating it (a form
    // file holds the bitmap its barcode was saved with). Bitmap() stays empty until the
    // next generation.
    void AdoptResult(std::string bmp);
    const TBitmap32 &Bitmap() const {
        if (stale_)
            Build();
        return bitmap_;
    }
    // Why the last text could not be encoded; empty after success or for an empty text.
    const std::string &LastError() const;
    // True while the settings changed since the bitmap was last made.
    bool Stale() const { return stale_; }
    struct TSize {
        int Width = 0;
        int Height = 0;
    };
    // The size the bitmap has (or will have when made); 0 x 0 when there is none.
    TSize ResultSize() const;
    // Pixel width of one module with the current settings.
    int ModulePixels() const;
    // The current text encoded in the current style; false with the reason in error when
    // the text cannot be encoded (an empty text cannot).
    bool Encode(TBarcodeSymbol &symbol, std::string &error) const;
    // Width of one module in dots of a device of dpi dots per inch: round(BarWidthMM x dpi /
    // 25.4), at least one, times Density for a linear style (a two-dimensional style keeps
    // its error-correction level in Density).
    int ModuleDots(int dpi) const;
    // Height of the bars of a linear symbol in dots of a device of dpi dots per inch.
    int BarHeightDots(int dpi) const;

private:
    void Changed();
    void Regenerate();
    void Build() const;

    TBarcodeStyle style_ = bsCode39;
    std::string text_;
    int options_ = 0;
    float barWidthMM_ = 0.2f;
    double heightMM_ = 20;
    int density_ = 1;
    uint32_t colorBar_ = 0x000000;
    uint32_t colorBK_ = 0xFFFFFF;
    int ppi_ = 96;
    int updating_ = 0;
    bool dirty_ = false;

    mutable bool stale_ = false;
    mutable TBitmap32 bitmap_;
    mutable std::string bmp_;
    mutable std::string lastError_;
    // Everything of the next bitmap but its pixels: the symbol, the text band, the size.
    struct TLayout {
        bool Valid = false;
        TBarcodeSymbol Symbol;
        std::vector<int64_t> RowPixels;
        int64_t BarsWidth = 0;
        int64_t BarsHeight = 0;
        TBarcodeTextBand Band;
        int Width = 0; // 0 when there is no bitmap
        int Height = 0;
        std::string Error;
    };
    mutable TLayout layout_;
    const TLayout &Layout() const;

    bool EncodeNow(TBarcodeSymbol &symbol, std::string &error) const;
    // The symbol of the current settings, once encoded; every setter's change clears it.
    struct TEncoded {
        bool Valid = false;
        bool Ok = false;
        TBarcodeSymbol Symbol;
        std::string Error;
    };
    mutable TEncoded encoded_;
};

} // namespace pressel
