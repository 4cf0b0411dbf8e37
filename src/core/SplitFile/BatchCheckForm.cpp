/*
 * Checks a filled form for what would spoil it on paper. TCheckLayout records, before any record
 * fills the form, which objects each autosized text already overlaps. TFormCheck needs the form's
 * measuring canvas, gives each text and barcode an index into a list of names in which names
 * differing only in case share one entry, and holds every barcode generator in an update until it
 * is destroyed. CheckFilled is given which of those names the group fills and checks their
 * barcodes, box fits, page bounds and new overlaps; CheckFields checks every field's length and
 * format.
 */
#include "SplitFile/BatchCheckForm.h"

#include "SplitFile/SplitErrors.h"
#include "kpParser/FieldValues.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Paint.h"
#include "text/CodePage.h"
#include "text/DateTimeFormat.h"
#include "text/LocaleSettings.h"
#include "SplitFile/DataLines.h"
#include "text/ValueText.h"

#include <algorithm>

namespace pressel {

namespace {

// Visits the objects of every page; k is the child's position among all the page's children,
// non-objects included.
template <class F> void ForEachObject(TKPEngine &engine, F f) {
    for (int p = 0; p < engine.PageCount(); ++p) {
        TKPPage *page = engine.Pages(p);
        for (int k = 0; k < page->ChildCount(); ++k)
            if (auto *o = dynamic_cast<TKPObject *>(page->Child(k)))
                f(*page, *o, k);
    }
}

// Only texts and barcodes have a ShowName; every other object gives null.
const std::string *ShowNameOf(const TKPObject &o) {
    if (auto *t = dynamic_cast<const TKPText *>(&o))
        return &t->ShowName();
    if (auto *b = dynamic_cast<const TKPBarCode *>(&o))
        return &b->ShowName();
    return nullptr;
}

// How a report names an object (UTF-8).
std::string Label(const TKPObject &o, int index) {
    const CodePage &cp = CodePage::System();
    if (const std::string *n = ShowNameOf(o); n && !n->empty())
        return cp.ToUtf8(*n);
    if (auto *f = dynamic_cast<const TKPField *>(&o))
        return cp.ToUtf8(f->FieldName());
    if (!o.Name().empty())
        return cp.ToUtf8(o.Name());
    return o.ClassName() + " " + std::to_string(index + 1);
}

bool Overlap(const TRect &a, const TRect &b) {
    // The comparisons are strict, so boxes that only share an edge (a.Right == b.Left) do not
    // overlap.
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

std::string Size(int64_t w, int64_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

// Why a field's value is not one of its format; empty when it is.
std::string FormatProblem(const TKPField &f) {
    const std::string &data = f.Data();
    // An empty value passes every format.
    if (data.empty())
        return "";
    const TLocaleSettings &ls = TLocaleSettings::Current();
    // Keeps digits, signs and, for fractions, the decimal separator, drops blanks, thousand
    // separators and, for percentages, '%', and fails on anything else; with ',' as decimal
    // separator "1 234,5" is read as "1234,5".
    auto numeric = [&](bool fraction, bool percent) {
        std::string kept;
        for (char c : data) {
            if ((c >= '0' && c <= '9') || c == '-' || c == '+' ||
                (fraction && c == ls.DecimalSeparator))
                kept += c;
            else if (!(c == ' ' || c == ls.ThousandSeparator || (percent && c == '%')))
                return false;
        }
        return TextToFloat(kept, ls).has_value();
    };
    switch (f.Format()) {
    case kpInteger:
        return numeric(false, false) ? "" : "the value is not a whole number";
    case kpFloat:
        return numeric(true, false) ? "" : "the value is not a number";
    case kpPercent:
        return numeric(true, true) ? "" : "the value is not a percentage";
    case kpDate:
        return TextToDateTime(data, ls) ? "" : "the value is not a date";
    case kpCombolist: {
        // The value must equal a list item exactly, case included.
        std::vector<std::string> items = SplitTextLines(f.ComboItems());
        return std::find(items.begin(), items.end(), data) != items.end()
                   ? ""
                   : "the value is not one of the list's items";
    }
    default:
        return "";
    }
}

} // namespace

TCheckLayout::TCheckLayout(TKPEngine &engine) {
    ForEachObject(engine, [&](TKPPage &page, TKPObject &o, int) {
        // Only autosized texts are recorded; each gets an entry in touches_, even one that touches
        // nothing.
        if (!o.Autosize() || !dynamic_cast<TKPText *>(&o))
            return;
        TRect r = o.BoundsRect();
        auto &set = touches_[&o];
        for (int k = 0; k < page.ChildCount(); ++k) {
            auto *other = dynamic_cast<TKPObject *>(page.Child(k));
            if (other && other != &o && Overlap(r, other->BoundsRect()))
                set.insert(other);
        }
    });
}

bool TCheckLayout::TouchedAtStart(const TKPObject *text, const TKPObject *other) const {
    auto it = touches_.find(text);
    // A text with no record counts as touching nothing, so any overlap it has later is reported.
    return it != touches_.end() && it->second.count(other) > 0;
}

// Measures a text the way painting lays it out and returns why it does not fit its box, or empty
// when it fits or the object is no text.
std::string TextFitProblem(TKPObject &o, TCanvas &c) {
    auto *t = dynamic_cast<TKPText *>(&o);
    if (!t)
        return "";
    const std::string &text = t->Text();
    const bool breaks = text.find('\r') != std::string::npos;
    // A turned text is written as one line from its corner: its box does not hold it.
    if (t->Angle() != 0 && !t->Wordwrap() && !breaks)
        return "";
    c.Font = ObjectFont(*t, t->FontHeight());
    const TRect box = t->BoundsRect();
    std::vector<std::string> lines;
    if (t->Wordwrap())
        WrapLines(text, lines, c, box.Inflated(1));
    else if (breaks)
        SplitLines(text, lines);
    else
        lines.assign(1, text);
    // An empty text still needs the height of one line.
    if (lines.empty())
        lines.emplace_back();

    int64_t widest = 0;
    if (lines.size() == 1 && !t->Wordwrap() && t->CharSpacing() != 0 && !text.empty()) {
        // Written a character at a time, CharSpacing apart.
        const CodePage &cp = CodePage::System();
        size_t i = 0, n = 0, lastLen = 1;
        while (i < text.size()) {
            // The character length is held at least 1, so a zero from CharLen cannot stall the
            // loop.
            lastLen = std::max<size_t>(cp.CharLen(text, i), 1);
            i += lastLen;
            ++n;
        }
        // Every character but the last takes CharSpacing, the last its own width: "ABC" with
        // spacing 10 and a 7-pixel "C" needs 2 * 10 + 7 = 27.
        widest =
            int64_t(n - 1) * t->CharSpacing() + c.TextWidth(text.substr(text.size() - lastLen));
    } else {
        for (const std::string &l : lines)
            widest = std::max<int64_t>(widest, c.TextWidth(l));
    }
    // A line is as high as "Xy" plus 2, and the width gets 2 more, for the text's margin.
    const int64_t lineHeight = int64_t(c.TextHeight("Xy")) + 2;
    const int64_t needW = widest + 2;
    // Several lines take LineSpacing each when it is positive, else the measured line height: 3
    // lines of 16 pixels need 48.
    const int64_t needH =
        lines.size() == 1
            ? lineHeight
            : int64_t(lines.size()) * (t->LineSpacing() > 0 ? t->LineSpacing() : lineHeight);
    if (needW <= box.Width() && needH <= box.Height())
        return "";
    std::string what =
        needW > box.Width() ? (needH > box.Height() ? "width and height" : "width") : "height";
    return "the text does not fit its box (" + what + "): it needs " + Size(needW, needH) +
           " pixels in " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
           ", the box is " + Size(box.Width(), box.Height());
}

TFormCheck::TFormCheck(TKPEngine &engine, const TCheckLayout &layout)
    : engine_(engine), layout_(layout) {
    // Without a form or its canvas nothing can be measured, and the check cannot be built.
    if (engine.Form())
        canvas_ = engine.Form()->MeasureCanvas();
    if (!canvas_)
        throw EBatchError("There is no canvas to measure the texts on");
    ForEachObject(engine, [&](TKPPage &page, TKPObject &o, int index) {
        TEntry e{&page, &o, index};
        if (const std::string *n = ShowNameOf(o)) {
            // Names are compared ignoring case, so two objects whose names differ only in case
            // share one index.
            auto it = std::find_if(names_.begin(), names_.end(),
                                   [&](const std::string &m) { return SameTextIgnoreCase(m, *n); });
            e.Name = static_cast<int>(it - names_.begin());
            if (it == names_.end())
                names_.push_back(*n);
        }
        if (auto *b = dynamic_cast<TKPBarCode *>(&o)) {
            // Each BeginUpdate here is matched by one EndUpdate in the destructor, through held_.
            b->Generator().BeginUpdate();
            held_.push_back(b);
        }
        entries_.push_back(e);
    });
}

TFormCheck::~TFormCheck() {
    for (TKPBarCode *b : held_) {
        try {
            // An error is swallowed so every other held barcode still gets its EndUpdate.
            b->Generator().EndUpdate();
        } catch (...) {
            // The bitmap of the group shown again is drawn when it is painted.
        }
    }
}

void TFormCheck::CheckFilled(const std::vector<bool> &filled, const TProblemSink &problem) {
    // Each object measured once: an autosized object measures its text whenever it is asked
    // for its size.
    std::vector<TRect> rects;
    // Built on first use, then reused for the rest of the call.
    auto rectOf = [&](size_t k) -> const TRect & {
        if (rects.empty()) {
            rects.reserve(entries_.size());
            for (const TEntry &e : entries_)
                rects.push_back(e.Object->BoundsRect());
        }
        return rects[k];
    };
    for (size_t k = 0; k < entries_.size(); ++k) {
        const TEntry &e = entries_[k];
        // Objects whose name this group does not fill are skipped.
        if (e.Name < 0 || static_cast<size_t>(e.Name) >= filled.size() || !filled[size_t(e.Name)])
            continue;
        TKPObject &o = *e.Object;
        if (auto *b = dynamic_cast<TKPBarCode *>(&o)) {
            // An empty barcode text has nothing to encode and is not reported.
            if (b->Text().empty())
                continue;
            std::string why;
            TBarcodeSymbol symbol;
            if (b->Generator().Encode(symbol, why))
                continue;
            problem(Label(o, e.Index), "the barcode cannot encode \"" +
                                           CodePage::System().ToUtf8(b->Text()) + "\": " + why);
            continue;
        }
        // A fixed box must hold its text; an autosized one is checked by where it grows to
        // instead.
        if (!o.Autosize()) {
            std::string why = TextFitProblem(o, *canvas_);
            if (!why.empty())
                problem(Label(o, e.Index), why);
            continue;
        }
        const TRect &r = rectOf(k);
        TKPPage &page = *e.Page;
        // An autosized text may not grow past any page edge.
        if (r.Left < 0 || r.Top < 0 || r.Right > page.Width() || r.Bottom > page.Height())
            problem(Label(o, e.Index),
                    "the autosized text grows to " + Size(r.Width(), r.Height()) + " pixels at " +
                        std::to_string(r.Left) + ", " + std::to_string(r.Top) +
                        " and leaves the page of " + Size(page.Width(), page.Height()));
        for (size_t j = 0; j < entries_.size(); ++j) {
            const TEntry &other = entries_[j];
            // Only objects on the same page count, and an overlap that already existed before
            // filling is not reported.
            if (j == k || other.Page != e.Page || !Overlap(r, rectOf(j)) ||
                layout_.TouchedAtStart(&o, other.Object))
                continue;
            problem(Label(o, e.Index), "the autosized text grows to " +
                                           Size(r.Width(), r.Height()) + " pixels and runs into " +
                                           Label(*other.Object, other.Index));
        }
    }
}

void TFormCheck::CheckFields(const TProblemSink &problem) {
    ForEachObject(engine_, [&](TKPPage &, TKPObject &o, int index) {
        auto *f = dynamic_cast<TKPField *>(&o);
        // Checkbox fields are skipped.
        if (!f || f->Format() == kpCheckbox)
            return;
        // size() counts bytes, so a character of several bytes counts more than once against
        // Maxlength.
        if (f->Maxlength() > 0 && f->Data().size() > static_cast<size_t>(f->Maxlength()))
            problem(Label(o, index), "the value is " + std::to_string(f->Data().size()) +
                                         " characters long, its Maxlength is " +
                                         std::to_string(f->Maxlength()));
        std::string why = FormatProblem(*f);
        if (!why.empty())
            problem(Label(o, index), why);
    });
}

} // namespace pressel
