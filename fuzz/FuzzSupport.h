// Shared pieces of the fuzz targets: a canvas that draws nothing but counts the calls (so the
// metafile player and painting run at full speed), and a scratch file for readers that only
// take file names.
#pragma once
#include "canvas/Canvas.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace pressel::fuzz {

class NullCanvas : public TRasterCanvas {
public:
    long Calls = 0;
    int32_t Width() const override { return 1; }
    int32_t Height() const override { return 1; }
    void ReadPixels(TBitmap32 &out) override { out = TBitmap32(1, 1); }
    void FillRect(const TRect &) override { ++Calls; }
    void Rectangle(const TRect &) override { ++Calls; }
    void RoundRect(const TRect &, int32_t, int32_t) override { ++Calls; }
    void Ellipse(const TRect &) override { ++Calls; }
    void Line(int32_t, int32_t, int32_t, int32_t) override { ++Calls; }
    void Polyline(const TPoint *points, int count) override {
        // Touch every point so a bad count or pointer shows up under the sanitizers.
        for (int i = 0; i < count; ++i)
            Calls += points[i].X == points[i].Y;
    }
    void TextOut(int32_t, int32_t, std::string_view text) override { Calls += text.size(); }
    void TextRect(const TRect &, int32_t, int32_t, std::string_view text) override {
        Calls += text.size();
    }
    TSize TextExtent(std::string_view text) override {
        int32_t h = Font.Height == 0 ? 13 : (Font.Height < 0 ? -Font.Height : Font.Height);
        if (h > 100000)
            h = 100000;
        return TSize{
            static_cast<int32_t>(text.size() > 100000 ? 100000 : text.size()) * (h / 2 + 1), h};
    }
    void SetTextJustification(int32_t, int32_t) override {}
    void SetTextCharacterExtra(int32_t) override {}
    void SetTextAlign(uint32_t) override {}
    void StretchDraw(const TRect &, const TBitmap32 &bitmap) override { Calls += bitmap.Width(); }
    void SetClipRect(const TRect &) override {}
    void ResetClip() override {}
};

// Installs a factory of null canvases, so autosized objects are measured as in the program.
inline void InstallNullCanvasFactory() {
    struct Factory : TCanvasFactory {
        std::unique_ptr<TRasterCanvas> CreateRaster(int32_t, int32_t) override {
            return std::make_unique<NullCanvas>();
        }
    };
    static Factory factory;
    TCanvasFactory::Install(&factory);
}

// A file of this process under /tmp, rewritten for every input and removed when the process
// ends normally.
inline std::string ScratchFile(const char *suffix, std::string_view bytes) {
    struct Remover {
        std::string Name;
        ~Remover() { std::remove(Name.c_str()); }
    };
    std::string name = "/tmp/pressel-fuzz-" + std::to_string(getpid()) + suffix;
    static Remover remover{name};
    if (FILE *f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return name;
}

} // namespace pressel::fuzz
