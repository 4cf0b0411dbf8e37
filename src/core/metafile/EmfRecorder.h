// A canvas that records what is drawn as an enhanced metafile, one device pixel to one
// logical unit of a 96 pixels-per-inch reference device (the screen). Text is measured
// on a raster canvas from the canvas factory, so layouts match what the screen shows.
#pragma once
#include "canvas/Canvas.h"
#include "metafile/EmfWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pressel {

class TEmfRecorder : public TCanvas {
public:
    // A picture of width by height device pixels (its frame in 0.01 mm follows from 96
    // pixels per inch).
    TEmfRecorder(int32_t width, int32_t height);
    ~TEmfRecorder() override;

    void FillRect(const TRect &r) override;
    void Rectangle(const TRect &r) override;
    void RoundRect(const TRect &r, int32_t cornerWidth, int32_t cornerHeight) override;
    void Ellipse(const TRect &r) override;
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void Polyline(const TPoint *points, int count) override;
    void TextOut(int32_t x, int32_t y, std::string_view text) override;
    void TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) override;
    TSize TextExtent(std::string_view text) override;
    void SetTextJustification(int32_t extra, int32_t breakCount) override;
    void SetTextCharacterExtra(int32_t extra) override;
    void SetTextAlign(uint32_t flags) override { align_ = flags; }
    void StretchDraw(const TRect &r, const TBitmap32 &bitmap) override;
    void SetClipRect(const TRect &r) override;
    void ResetClip() override;

    // The metafile recorded so far: header, records, end record.
    std::string Finish();

    // Frame size in 0.01 mm of a picture of n pixels at 96 per inch.
    static int32_t PixelsToHimetric(int32_t n);

private:
    // What the device context has selected and set; saved and restored around clips.
    struct DcState {
        uint32_t Pen = 0, Brush = 0, Font = 0; // selected object handles (0: the default)
        std::optional<uint32_t> TextColor, TextAlign, Rop2;
    };
    struct Glyphs; // one text's characters as UTF-16 with their advances

    bool ApplyPen();
    bool ApplyBrush();
    void ApplyRop();
    bool PrepareText();
    void Select(uint32_t handle, uint32_t DcState::*slot);
    uint32_t NewHandle();
    void Release(uint32_t handle);
    void SaveDc();
    void RestoreDc();
    Glyphs Layout(std::string_view text);
    void WriteText(int32_t x, int32_t y, std::string_view text, const TRect *clip);
    const std::string &Utf16Of(std::string_view character);

    int32_t width_, height_;
    TEmfWriter writer_;
    std::unique_ptr<TRasterCanvas> measure_;

    DcState dc_;
    std::vector<DcState> saved_;
    bool clipActive_ = false;
    std::vector<bool> used_;         // handle table: index 0 is never used
    std::vector<uint32_t> deferred_; // replaced objects a saved state may still select
    uint32_t penHandle_ = 0, brushHandle_ = 0, fontHandle_ = 0;
    uint32_t nullPen_ = 0, nullBrush_ = 0;
    std::optional<TCanvasPen> penMade_;
    std::optional<TCanvasBrush> brushMade_;
    std::optional<TCanvasFont> fontMade_;

    uint32_t align_ = 0;
    int32_t justExtra_ = 0, justCount_ = 0, charExtra_ = 0;
    std::unordered_map<std::string, std::string> utf16_;
};

} // namespace pressel
