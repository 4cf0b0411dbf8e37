// Autosize of texts and fields: their size measured on the form's measuring canvas in
// design units, and the measuring canvas itself.
#include "base/IntMath.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Paint.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace pressel {

TCanvas *TKPForm::MeasureCanvas() {
    if (!measureCanvas_) {
        if (TCanvasFactory *f = TCanvasFactory::Current())
            measureCanvas_ = std::shared_ptr<TCanvas>(f->CreateRaster(1, 1));
    }
    return measureCanvas_.get();
}

namespace {

// The canvas to measure o on, with o's font at its design height; nullptr when the
// object is not autosized, lies on no page, or no canvas can be had.
TCanvas *MeasureFor(const TKPObject &o) {
    if (!o.Autosize() || !o.Page() || !o.Form())
        return nullptr;
    TCanvas *c = o.Form()->MeasureCanvas();
    if (c)
        c->Font = ObjectFont(o, o.FontHeight());
    return c;
}

int32_t TextBlockWidth(TCanvas &c, const std::string &text) {
    if (text.empty())
        return Saturated(int64_t(c.TextWidth("X")) + 2);
    if (text.find('\r') == std::string::npos)
        return Saturated(int64_t(c.TextWidth(text)) + 2);
    std::vector<std::string> lines;
    SplitLines(text, lines);
    int32_t w = 0;
    for (const auto &l : lines)
        w = std::max(w, c.TextWidth(l));
    return Saturated(int64_t(w) + 2);
}

int32_t TextBlockHeight(TCanvas &c, const std::string &text, int32_t lineSpacing) {
    int32_t line = Saturated(int64_t(c.TextHeight("Xy")) + 2);
    if (text.empty() || text.find('\r') == std::string::npos)
        return line;
    std::vector<std::string> lines;
    SplitLines(text, lines);
    return Saturated(static_cast<int64_t>(lines.size()) * (lineSpacing > 0 ? lineSpacing : line));
}

bool Designing(const TKPObject &o) {
    return o.Form() && o.Form()->Engine() && o.Form()->Engine()->Designing;
}

} // namespace

// The measured size is written back into the stored one, so the file and the inspector
// see what was painted.
int32_t TKPText::GetWidth() const {
    TCanvas *c = MeasureFor(*this);
    if (!c)
        return width_;
    return const_cast<TKPText *>(this)->width_ = TextBlockWidth(*c, Text());
}

int32_t TKPText::GetHeight() const {
    TCanvas *c = MeasureFor(*this);
    if (!c)
        return height_;
    return const_cast<TKPText *>(this)->height_ = TextBlockHeight(*c, Text(), LineSpacing());
}

int32_t TKPField::GetWidth() const {
    TCanvas *c = MeasureFor(*this);
    if (!c)
        return width_;
    int32_t w = 13;
    if (Format() != kpCheckbox) {
        bool designing = Designing(*this);
        w = TextBlockWidth(*c, designing ? FieldReference() : Data());
        if (Active() && !designing)
            w = std::max(w, ActiveMinWidth());
    }
    return const_cast<TKPField *>(this)->width_ = w;
}

int32_t TKPField::GetHeight() const {
    TCanvas *c = MeasureFor(*this);
    if (!c)
        return height_;
    int32_t h = 13;
    if (Format() != kpCheckbox)
        h = TextBlockHeight(*c, Designing(*this) ? FieldReference() : Data(), LineSpacing());
    return const_cast<TKPField *>(this)->height_ = h;
}

} // namespace pressel
