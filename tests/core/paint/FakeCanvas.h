// A canvas for painting tests: records every call with the state it was made in and
// measures text with fixed metrics (each byte |height| / 2 pixels wide, at least 1;
// text height |height|, 13 for height 0).
#pragma once
#include "canvas/Canvas.h"
#include "picture/PictureSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace pressel::test {

struct FakeCall {
    std::string Op;
    TRect Rect;    // shapes, StretchDraw, clip of TextRect, SetClipRect
    TPoint P1, P2; // Line ends, text position
    std::string Text;
    TCanvasPen Pen;
    TCanvasBrush Brush;
    TCanvasFont Font;
    int32_t JustExtra = 0, JustCount = 0; // justification in force for text
    int32_t Corner = 0;
    TSize Bitmap; // StretchDraw source size
};

class FakeCanvas : public TRasterCanvas {
public:
    std::vector<FakeCall> Calls;
    int32_t W = 100, H = 100;

    static int32_t ByteWidth(int32_t height) { return std::max(Abs(height) / 2, 1); }
    static int32_t LineHeight(int32_t height) { return height == 0 ? 13 : Abs(height); }
    static int32_t Abs(int32_t v) { return v == INT32_MIN ? INT32_MAX : std::abs(v); }

    std::vector<FakeCall> Of(const std::string &op) const {
        std::vector<FakeCall> r;
        for (const auto &c : Calls)
            if (c.Op == op)
                r.push_back(c);
        return r;
    }
    std::vector<FakeCall> Texts() const {
        std::vector<FakeCall> r;
        for (const auto &c : Calls)
            if (c.Op == "TextOut" || c.Op == "TextRect")
                r.push_back(c);
        return r;
    }
    // Names of the drawing calls in order, separated by blanks.
    std::string Ops() const {
        std::string r;
        for (const auto &c : Calls)
            r += (r.empty() ? "" : " ") + c.Op;
        return r;
    }

    void FillRect(const TRect &r) override { Add("FillRect").Rect = r; }
    void Rectangle(const TRect &r) override { Add("Rectangle").Rect = r; }
    void RoundRect(const TRect &r, int32_t cw, int32_t) override {
        auto &c = Add("RoundRect");
        c.Rect = r;
        c.Corner = cw;
    }
    void Ellipse(const TRect &r) override { Add("Ellipse").Rect = r; }
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        auto &c = Add("Line");
        c.P1 = {x1, y1};
        c.P2 = {x2, y2};
    }
    void Polyline(const TPoint *p, int n) override {
        for (int i = 0; i + 1 < n; ++i)
            Line(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y);
    }
    void TextOut(int32_t x, int32_t y, std::string_view text) override {
        auto &c = Add("TextOut");
        c.P1 = {x, y};
        c.Text = std::string(text);
    }
    void TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) override {
        auto &c = Add("TextRect");
        c.Rect = clip;
        c.P1 = {x, y};
        c.Text = std::string(text);
    }
    TSize TextExtent(std::string_view text) override {
        // Widths of absurd fonts stop at the largest coordinate, as a real canvas's would.
        int64_t w = int64_t(text.size()) * (int64_t(ByteWidth(Font.Height)) + charExtra_);
        return {static_cast<int32_t>(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX)),
                LineHeight(Font.Height)};
    }
    void SetTextJustification(int32_t extra, int32_t count) override {
        justExtra_ = extra;
        justCount_ = count;
    }
    void SetTextCharacterExtra(int32_t extra) override { charExtra_ = extra; }
    void SetTextAlign(uint32_t) override {}
    void StretchDraw(const TRect &r, const TBitmap32 &b) override {
        auto &c = Add("StretchDraw");
        c.Rect = r;
        c.Bitmap = {b.Width(), b.Height()};
    }
    void SetClipRect(const TRect &r) override { Add("SetClipRect").Rect = r; }
    void ResetClip() override { Add("ResetClip"); }
    int32_t Width() const override { return W; }
    int32_t Height() const override { return H; }
    void ReadPixels(TBitmap32 &out) override { out.SetSize(W, H); }

private:
    FakeCall &Add(const char *op) {
        FakeCall c;
        c.Op = op;
        c.Pen = Pen;
        c.Brush = Brush;
        c.Font = Font;
        c.JustExtra = justExtra_;
        c.JustCount = justCount_;
        Calls.push_back(std::move(c));
        return Calls.back();
    }
    int32_t justExtra_ = 0, justCount_ = 0, charExtra_ = 0;
};

class FakeCanvasFactory : public TCanvasFactory {
public:
    std::unique_ptr<TRasterCanvas> CreateRaster(int32_t w, int32_t h) override {
        auto c = std::make_unique<FakeCanvas>();
        c->W = w;
        c->H = h;
        return c;
    }
};

// A fake canvas factory installed for the lifetime of this object.
struct ScopedFakeCanvasFactory {
    FakeCanvasFactory Factory;
    TScopedCanvasFactory Installed{&Factory};
};

} // namespace pressel::test
