// Placeholder barcode generator until the graphics work lands.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace pressel {

// Lists the barcode styles and a generator object whose setters all end in one change
// notification: each setter calls Changed, which raises OnChange unless an update bracket is open.
// BmpData returns the stored bytes and LastError an empty string.
enum TBarcodeStyle { bsCode39, bsCode128A, bsCode128B, bsCode128C, bsCode25Interleaved,
                     bsCodabar, bsEAN8, bsEAN13, bsUPCA, bsUPCE };

class TBarcodeGenerator {
public:
    std::function<void()> OnChange;
    void SetStyle(TBarcodeStyle) { Changed(); }
    void SetText(const std::string &) { Changed(); }
    void SetOptions(int) { Changed(); }
    void SetBarWidthMM(float) { Changed(); }
    void SetHeightMM(double) { Changed(); }
    void SetDensity(int) { Changed(); }
    void SetColorBar(uint32_t) { Changed(); }
    void SetColorBK(uint32_t) { Changed(); }
    void SetPixelsPerInch(int) { Changed(); }
    // BeginUpdate and EndUpdate nest: setters called in between raise nothing, and the outermost
    // EndUpdate raises OnChange once.
    void BeginUpdate() { ++updating_; }
    void EndUpdate() { if (--updating_ == 0) Changed(); }
    const std::string &BmpData() const { return bmp_; }
    std::string LastError() const { return {}; }

private:
    void Changed() { if (!updating_ && OnChange) OnChange(); }
    int updating_ = 0;
    std::string bmp_;
};

} // namespace pressel
