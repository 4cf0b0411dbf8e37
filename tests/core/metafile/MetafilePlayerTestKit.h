// Shared pieces of the metafile player tests: an enhanced metafile maker whose frame is a
// whole number of inches of a 96 pixels per inch reference device, and a recording canvas
// that also notes the text alignment in force for every text.
#pragma once
#include "../kpconvert/MetafileWriters.h"
#include "../paint/FakeCanvas.h"
#include "metafile/EmfWriter.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace pressel::test {

class MetafileMaker {
public:
    // A record made by a libuemf U_EMR..._set function.
    MetafileMaker &Add(char *libuemfRecord) {
        w_.Append(libuemfRecord);
        return *this;
    }
    // A record of 32-bit fields after the type and size.
    MetafileMaker &Fields(uint32_t type, std::initializer_list<int64_t> fields) {
        pressel::testing::EmfBuilder b;
        b.Rec(type, fields);
        return From(b);
    }
    // The records of a builder from the independent test generators.
    MetafileMaker &From(const testing::EmfBuilder &b) {
        std::string all = b.Build();
        w_.Append(std::string_view(all).substr(108, all.size() - 108 - 20));
        return *this;
    }
    MetafileMaker &Raw(const std::string &record) {
        w_.Append(record);
        return *this;
    }
    // The metafile with a frame of w by h hundredths of a millimetre at (x, y).
    std::string Finish(int32_t w = 2540, int32_t h = 2540, int32_t x = 0, int32_t y = 0) const {
        U_RECTL frame{x, y, x + w, y + h};
        U_RECTL bounds{0, 0, w * 96 / 2540 - 1, h * 96 / 2540 - 1};
        return w_.Finish(bounds, frame);
    }

private:
    TEmfWriter w_;
};

class PlayCanvas : public FakeCanvas {
public:
    std::vector<uint32_t> TextAligns; // one for each TextOut or TextRect
    std::vector<int32_t> CharExtras;

    void SetTextAlign(uint32_t flags) override { align_ = flags; }
    void SetTextCharacterExtra(int32_t extra) override {
        extra_ = extra;
        FakeCanvas::SetTextCharacterExtra(extra);
    }
    void TextOut(int32_t x, int32_t y, std::string_view text) override {
        TextAligns.push_back(align_);
        CharExtras.push_back(extra_);
        FakeCanvas::TextOut(x, y, text);
    }
    void TextRect(const TRect &clip, int32_t x, int32_t y, std::string_view text) override {
        TextAligns.push_back(align_);
        CharExtras.push_back(extra_);
        FakeCanvas::TextRect(clip, x, y, text);
    }
    uint32_t Align() const { return align_; }

private:
    uint32_t align_ = 0;
    int32_t extra_ = 0;
};

inline U_COLORREF Rgb(uint32_t v) {
    return EmfColor(v);
}

} // namespace pressel::test
