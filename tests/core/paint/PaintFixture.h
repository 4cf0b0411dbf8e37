// Shared set-up of the painting tests: an engine with one page, the fake canvas factory,
// and small BMP pictures with a decoder for them.
#pragma once
#include "FakeCanvas.h"
#include "picture/PictureSource.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Paint.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pressel::test {

// A 24-bit bottom-up BMP file of one colour.
inline std::string MakeBmp(int w, int h, uint32_t rgb = 0x336699) {
    int stride = (w * 3 + 3) & ~3;
    std::string f(54 + size_t(stride) * h, '\0');
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = 54 + size_t(y) * stride + size_t(x) * 3;
            f[at] = char(rgb & 0xFF);
            f[at + 1] = char((rgb >> 8) & 0xFF);
            f[at + 2] = char((rgb >> 16) & 0xFF);
        }
    return f;
}

// Reads exactly what MakeBmp writes and refuses anything else, whatever the bytes.
inline bool DecodeTestBmp(const TPicture &p, TBitmap32 &out) {
    const std::string &d = p.Data();
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || d[28] != 24)
        return false;
    int32_t w, h;
    std::memcpy(&w, &d[18], 4);
    std::memcpy(&h, &d[22], 4);
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return false;
    size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    if (d.size() < 54 + stride * h)
        return false;
    out.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char *px =
                reinterpret_cast<const unsigned char *>(&d[54 + (h - 1 - y) * stride + x * 3]);
            out.SetPixel(x, y, 0xFF000000u | (px[2] << 16) | (px[1] << 8) | px[0]);
        }
    return true;
}

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = engine.Pages(0); // 816 by 1056
        LastPrinterGeometry() = {};
    }
    // A page rectangle at (ox, oy) for scale s.
    TRect R(double s, int32_t ox = 0, int32_t oy = 0) const {
        return {ox, oy, ox + int32_t(page->Width() * s), oy + int32_t(page->Height() * s)};
    }
    template <class T> T *Add(int left, int top, int width, int height) {
        auto *o = static_cast<T *>(page->AddObject(T::StaticClass()));
        o->SetAutosize(false);
        o->SetLeft(left);
        o->SetTop(top);
        o->SetWidth(width);
        o->SetHeight(height);
        return o;
    }
    TKPText *Text(const std::string &text, int left = 10, int top = 10, int width = 100,
                  int height = 20) {
        auto *t = Add<TKPText>(left, top, width, height);
        t->SetText(text);
        t->SetFontHeight(-10); // 5 pixels a byte, 10 high on the fake canvas
        return t;
    }

    // Installed before the engine is made and removed after it is gone.
    ScopedFakeCanvasFactory canvases;
    TScopedPictureDecoder decoder{&DecodeTestBmp};
    TKPEngine engine;
    TKPPage *page = nullptr;
    FakeCanvas canvas;
};

} // namespace pressel::test
