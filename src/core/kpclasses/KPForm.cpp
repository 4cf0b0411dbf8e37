/*
 * Registers the form and page classes with their property lists and implements the form document's
 * behaviour. Each StaticClass pairs a class name with its parent class, a factory and a property
 * list built once from BaseNodeProps plus the class's own properties. Most setters store the value
 * and call ReportChange, which goes through Changed to the attached engine's Change, so edits
 * reach an engine only after the form has one and the page has found its form. SetPaperSize
 * derives page width and height from the paper table at the form's pixels per inch, and the width,
 * height, orientation and resolution setters run it again.
 */
#include "kpclasses/KPForm.h"

#include "base/Errors.h"
#include "korvanstream/PropBuilder.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPObject.h"
#include "kpclasses/Papers.h"
#include "text/CodePage.h"

#include <climits>
#include <cmath>
#include <sodium.h>

namespace pressel {

// ---- TKPStream --------------------------------------------------------------------------

const TClassInfo &TKPStream::StaticClass() {
    // The base class has no factory, and its property list is only the base node properties, built
    // on the first call.
    static const TClassInfo info{"TKPStream", &TKorvanStream::StaticClass(), nullptr,
                                 []() -> const std::vector<TPropInfo> & {
                                     static const std::vector<TPropInfo> p = BaseNodeProps();
                                     return p;
                                 }};
    return info;
}

// ---- TKPForm ----------------------------------------------------------------------------

namespace {
const std::vector<TPropInfo> &FormProps() {
    using P = PropsOf<TKPForm>;
    // Built once on first use; later calls return the same vector, so the order of the push_back
    // calls is the order of the list.
    static const std::vector<TPropInfo> props = [] {
        std::vector<TPropInfo> v = BaseNodeProps();
        v.push_back(P::Str("FormName", &TKPForm::FormName, &TKPForm::SetFormName));
        v.push_back(P::Str("Comment", &TKPForm::Comment, &TKPForm::SetComment));
        v.push_back(P::Str("Password", &TKPForm::Password, &TKPForm::SetPassword));
        v.push_back(P::Int("PixelsPerInch", &TKPForm::PixelsPerInch, &TKPForm::SetPixelsPerInch));
        v.push_back(
            P::Ord("ActiveColor", types::Color, &TKPForm::ActiveColor, &TKPForm::SetActiveColor));
        v.push_back(P::Ord("ActivePenColor", types::Color, &TKPForm::ActivePenColor,
                           &TKPForm::SetActivePenColor));
        v.push_back(P::Ord("ActivePenStyle", types::PenStyle, &TKPForm::ActivePenStyle,
                           &TKPForm::SetActivePenStyle));
        v.push_back(
            P::Int("ActivePenWidth", &TKPForm::ActivePenWidth, &TKPForm::SetActivePenWidth));
        v.push_back(P::Ord("ActiveBrushColor", types::Color, &TKPForm::ActiveBrushColor,
                           &TKPForm::SetActiveBrushColor));
        v.push_back(P::Ord("ActiveBrushStyle", types::BrushStyle, &TKPForm::ActiveBrushStyle,
                           &TKPForm::SetActiveBrushStyle));
        v.push_back(P::Bool("ActiveCheckboxBorder", &TKPForm::ActiveCheckboxBorder,
                            &TKPForm::SetActiveCheckboxBorder));
        return v;
    }();
    return props;
}
} // namespace

const TClassInfo &TKPForm::StaticClass() {
    // The factory makes a new form, which already holds the seven templates from its constructor.
    static const TClassInfo info{"TKPForm", &TKPStream::StaticClass(),
                                 [] { return std::make_unique<TKPForm>(); }, &FormProps};
    return info;
}

TKPForm::TKPForm() {
    // The seven templates come first, in this order.
    Create<TKPDefaultLine>(this);
    Create<TKPDefaultFrame>(this);
    Create<TKPDefaultLogo>(this);
    Create<TKPDefaultBarCode>(this);
    Create<TKPDefaultButton>(this);
    Create<TKPDefaultText>(this);
    Create<TKPDefaultField>(this);
}

// Reports a change, unlike SetComment, which only stores.
void TKPForm::SetFormName(const std::string &v) {
    formName_ = v;
    ReportChange();
}

void TKPForm::SetPassword(const std::string &v) {
    // While a stream is read the value is already a hash. An empty value clears the password, so
    // HasPassword turns false and CheckPassword accepts any text.
    if (IsLoading() || v.empty()) {
        password_ = v; // a stored hash, taken as it is
        return;
    }
    // sodium_init returns 0 on first success and 1 when already initialised, so calling it on
    // every set is harmless; only a negative result is a failure.
    if (sodium_init() < 0)
        throw EKPError("Password hashing is not available");
    // Lowercased before hashing, the same as in CheckPassword, which is what makes the check
    // ignore the case of ASCII letters.
    std::string lower = AsciiLower(v);
    // crypto_pwhash_str writes a NUL-terminated string carrying the salt and the cost parameters,
    // so the assignment below keeps everything the verify step needs.
    char hash[crypto_pwhash_STRBYTES];
    // On failure the old password stays in place, since password_ is written only after success.
    if (crypto_pwhash_str(hash, lower.data(), lower.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw EKPError("Password hashing is not available");
    password_ = hash;
}

bool TKPForm::CheckPassword(const std::string &text) const {
    if (password_.empty())
        return true;
    // Without a working library no text matches, though an empty stored password is still accepted
    // above.
    if (sodium_init() < 0)
        return false;
    std::string lower = AsciiLower(text);
    return crypto_pwhash_str_verify(password_.c_str(), lower.data(), lower.size()) == 0;
}

// A zero value is ignored, which keeps pixelsPerInch_ nonzero for the ratio below.
void TKPForm::SetPixelsPerInch(int32_t v) {
    if (v == 0)
        return;
    // While loading only the value is stored; page and object geometry are not rescaled.
    if (IsLoading()) {
        pixelsPerInch_ = v;
        return;
    }
    // Example: going from 96 to 120 gives f = 1.25, so a left of 10 becomes 12 (12.5 truncated
    // toward zero) and a width of 816 becomes 1020; the clamp keeps huge products within int32_t.
    double f = static_cast<double>(v) / pixelsPerInch_;
    // Stored before the loop so that the SetPaperSize runs below size pages at the new resolution.
    pixelsPerInch_ = v;
    auto scale = [f](int32_t x) {
        double r = std::trunc(f * x);
        return static_cast<int32_t>(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
    };
    for (int i = 0; i < PageCount(); ++i) {
        TKPPage *page = Pages(i);
        // SetWidth and SetHeight re-run SetPaperSize when not loading; for a paper the table
        // knows, that replaces the scaled size with the table size at the new resolution, so the
        // scaled values last only where the table gives no dimensions.
        page->SetWidth(scale(page->Width()));
        page->SetHeight(scale(page->Height()));
        page->SetPaperSize(page->PaperSize());
        for (int k = 0; k < page->ObjectCount(); ++k) {
            TKPObject *o = page->Objects(k);
            o->SetLeft(scale(o->Left()));
            o->SetTop(scale(o->Top()));
            o->SetHeight(scale(o->Height()));
            o->SetWidth(scale(o->Width()));
            // Frames also scale their corner, and only texts and fields scale their font height.
            if (auto *fr = dynamic_cast<TKPFrame *>(o))
                fr->SetCorner(scale(fr->Corner()));
            if (o->Is<TKPText>() || o->Is<TKPField>())
                o->SetFontHeight(scale(o->FontHeight()));
        }
    }
    // One final report for the form as a whole.
    ReportChange();
}

// Each template is the first child of its class; the static_cast relies on each template class
// deriving from the returned type.
TKPLine *TKPForm::DefaultLine() const {
    return static_cast<TKPLine *>(ChildOf(TKPDefaultLine::StaticClass(), 0));
}
TKPFrame *TKPForm::DefaultFrame() const {
    return static_cast<TKPFrame *>(ChildOf(TKPDefaultFrame::StaticClass(), 0));
}
TKPLogo *TKPForm::DefaultLogo() const {
    return static_cast<TKPLogo *>(ChildOf(TKPDefaultLogo::StaticClass(), 0));
}
TKPBarCode *TKPForm::DefaultBarCode() const {
    return static_cast<TKPBarCode *>(ChildOf(TKPDefaultBarCode::StaticClass(), 0));
}
TKPButton *TKPForm::DefaultButton() const {
    return static_cast<TKPButton *>(ChildOf(TKPDefaultButton::StaticClass(), 0));
}
TKPText *TKPForm::DefaultText() const {
    return static_cast<TKPText *>(ChildOf(TKPDefaultText::StaticClass(), 0));
}
TKPField *TKPForm::DefaultField() const {
    return static_cast<TKPField *>(ChildOf(TKPDefaultField::StaticClass(), 0));
}

// Counted by class, so the templates are never counted as pages.
int TKPForm::PageCount() const {
    return CountOf(TKPPage::StaticClass());
}

TKPPage *TKPForm::Pages(int index) const {
    return static_cast<TKPPage *>(ChildOf(TKPPage::StaticClass(), index));
}

// Returns one past the highest number among fields whose name, reduced to its ASCII letters in
// lower case, is exactly field; the digits found anywhere in the name form the number. Example:
// Field3, field_12 and Fi1eld2 give 3, 12 and 12, so the result is Field13; with no such field it
// is Field1.
std::string TKPForm::NextFieldName() const {
    long long k = 1;
    for (int i = 0; i < PageCount(); ++i) {
        TKPPage *page = Pages(i);
        for (int j = 0; j < page->ChildCount(); ++j) {
            auto *f = dynamic_cast<TKPField *>(page->Child(j));
            if (!f)
                continue;
            std::string letters, digits;
            for (char c : f->FieldName()) {
                // Adding 32 maps an ASCII capital to its small letter; other characters pass
                // unchanged.
                char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
                if (l >= 'a' && l <= 'z')
                    letters += l;
                else if (c >= '0' && c <= '9')
                    digits += c;
            }
            if (letters != "field")
                continue;
            long long m = 0;
            for (char d : digits) {
                // Stops before m * 10 + 9 could pass LLONG_MAX, which also leaves room for the m +
                // 1 below.
                if (m > (LLONG_MAX - 9) / 10)
                    break; // a name with absurdly many digits: keep what fits
                m = m * 10 + (d - '0');
            }
            if (m + 1 > k)
                k = m + 1;
        }
    }
    return "Field" + std::to_string(k);
}

// With no engine attached the report is dropped.
void TKPForm::Changed(TKorvanStream *aObject, bool isLoading) {
    if (engine_)
        engine_->Change(aObject, isLoading);
}

// ---- TKPPage ----------------------------------------------------------------------------

namespace {
// Built once. Width and Height are streamed only while StoreSize is true, that is for custom
// paper; other sizes come back from SetPaperSize.
const std::vector<TPropInfo> &PageProps() {
    using P = PropsOf<TKPPage>;
    static const std::vector<TPropInfo> props = [] {
        std::vector<TPropInfo> v = BaseNodeProps();
        v.push_back(P::Str("PageName", &TKPPage::PageName, &TKPPage::SetPageName));
        v.push_back(WithDefault(
            P::Ord("PaperSize", types::PaperSize, &TKPPage::PaperSize, &TKPPage::SetPaperSize),
            kpLetter));
        v.push_back(WithDefault(P::Ord("Orientation", types::Orientation, &TKPPage::Orientation,
                                       &TKPPage::SetOrientation),
                                kpPortrait));
        v.push_back(
            P::StoredIf(P::Int("Width", &TKPPage::Width, &TKPPage::SetWidth), &TKPPage::StoreSize));
        v.push_back(P::StoredIf(P::Int("Height", &TKPPage::Height, &TKPPage::SetHeight),
                                &TKPPage::StoreSize));
        v.push_back(
            P::Int("PrinterOffsetX", &TKPPage::PrinterOffsetX, &TKPPage::SetPrinterOffsetX));
        v.push_back(
            P::Int("PrinterOffsetY", &TKPPage::PrinterOffsetY, &TKPPage::SetPrinterOffsetY));
        v.push_back(WithDefault(P::Ord("Color", types::Color, &TKPPage::Color, &TKPPage::SetColor),
                                clWhite));
        v.push_back(WithDefault(
            P::Bool("PrinterStretch", &TKPPage::PrinterStretch, &TKPPage::SetPrinterStretch), 0));
        v.push_back(WithDefault(
            P::Bool("PrinterDuplex", &TKPPage::PrinterDuplex, &TKPPage::SetPrinterDuplex), 0));
        v.push_back(WithDefault(
            P::Bool("PrinterColor", &TKPPage::PrinterColor, &TKPPage::SetPrinterColor), 1));
        // The cast picks the non-const Background overload, which returns a pointer to the page's
        // picture.
        v.push_back(
            P::Pic("Background", static_cast<TPicture *(TKPPage::*)()>(&TKPPage::Background)));
        v.push_back(WithDefault(P::Ord("BackgroundAlign", types::BackgroundAlign,
                                       &TKPPage::BackgroundAlign, &TKPPage::SetBackgroundAlign),
                                kpStretch));
        v.push_back(WithDefault(P::Bool("Visible", &TKPPage::Visible, &TKPPage::SetVisible), 1));
        return v;
    }();
    return props;
}
} // namespace

const TClassInfo &TKPPage::StaticClass() {
    static const TClassInfo info{"TKPPage", &TKPStream::StaticClass(),
                                 [] { return std::make_unique<TKPPage>(); }, &PageProps};
    return info;
}

TKPPage::TKPPage() {
    // Edits to the background picture are reported as changes of the page.
    background_.OnChange = [this] { ReportChange(); };
}

// Without a form only the paper size is stored, since the resolution comes from the form. With
// one, the table gives inches as height then width; for example 8.5 by 11 inches at 96 pixels per
// inch makes 816 by 1056. When the table has no entry, the current width and height stay.
void TKPPage::SetPaperSize(TkpPaperSize p) {
    paperSize_ = p;
    if (form_) {
        double h, w;
        if (PaperTable().GetDimensions(p, h, w)) {
            int32_t ppi = form_->PixelsPerInch();
            width_ = static_cast<int32_t>(std::trunc(ppi * w));
            height_ = static_cast<int32_t>(std::trunc(ppi * h));
        }
        // Landscape swaps the sizes; custom paper isn't swapped, since its width and height are
        // the ones set directly.
        if (orientation_ == kpLandscape && p != kpCustomPaper)
            std::swap(width_, height_);
    }
    ReportChange();
    // OnDimChange runs after the general report, with the page as the changed object and the
    // current loading state.
    if (form_ && form_->Engine() && form_->Engine()->OnDimChange)
        form_->Engine()->OnDimChange(form_->Engine(), this, IsLoading());
}

void TKPPage::SetOrientation(TkpOrientation o) {
    orientation_ = o;
    // Re-running SetPaperSize applies the swap for the new orientation.
    SetPaperSize(paperSize_);
    ReportChange();
}

void TKPPage::SetWidth(int32_t v) {
    width_ = v;
    // Outside loading SetPaperSize follows, so for a paper the table knows, the given width is
    // replaced by the table width.
    if (!IsLoading())
        SetPaperSize(paperSize_);
    ReportChange();
}

void TKPPage::SetHeight(int32_t v) {
    height_ = v;
    // As in SetWidth, a table-known paper overrides the given height.
    if (!IsLoading())
        SetPaperSize(paperSize_);
    ReportChange();
}

TKPObject *TKPPage::Objects(int index) const {
    // A child that isn't an object makes this throw instead of returning null.
    auto *o = dynamic_cast<TKPObject *>(Child(index));
    if (!o)
        throw EKorvanError("Invalid class typecast");
    return o;
}

// Each pair counts and indexes children of one class only, so Fields(0) is the first field even
// when other objects come before it in paint order.
#define KP_PAGE_PAIR(Plural, Count, Class)                                                         \
    int TKPPage::Count() const {                                                                   \
        return CountOf(Class::StaticClass());                                                      \
    }                                                                                              \
    Class *TKPPage::Plural(int n) const {                                                          \
        return static_cast<Class *>(ChildOf(Class::StaticClass(), n));                             \
    }
KP_PAGE_PAIR(Fields, FieldCount, TKPField)
KP_PAGE_PAIR(Frames, FrameCount, TKPFrame)
KP_PAGE_PAIR(Lines, LineCount, TKPLine)
KP_PAGE_PAIR(Logos, LogoCount, TKPLogo)
KP_PAGE_PAIR(Texts, TextCount, TKPText)
#undef KP_PAGE_PAIR

TKPObject *TKPPage::AddObject(const TClassInfo &cls) {
    // The static_cast assumes cls names an object class.
    return static_cast<TKPObject *>(AddNewChild(cls));
}
TKPField *TKPPage::AddField() {
    return Create<TKPField>(this);
}
TKPFrame *TKPPage::AddFrame() {
    return Create<TKPFrame>(this);
}
TKPLine *TKPPage::AddLine() {
    return Create<TKPLine>(this);
}
TKPLogo *TKPPage::AddLogo() {
    return Create<TKPLogo>(this);
}
TKPBarCode *TKPPage::AddBarCode() {
    return Create<TKPBarCode>(this);
}
TKPText *TKPPage::AddText() {
    return Create<TKPText>(this);
}
TKPButton *TKPPage::AddButton() {
    return Create<TKPButton>(this);
}

namespace {
// Fields that keyboard navigation may stop at, other than tab order t.
template <class F> void ForCandidates(const TKPPage *page, int t, F f) {
    // Candidates are visible, active fields with a nonnegative tab order other than t; f returns
    // false to end the scan early.
    for (int i = 0; i < page->ChildCount(); ++i) {
        auto *fd = dynamic_cast<TKPField *>(page->Child(i));
        if (fd && fd->Visible() && fd->Active() && fd->TabOrder() >= 0 && fd->TabOrder() != t)
            if (!f(fd))
                return;
    }
}
} // namespace

// Picks the smallest tab order above t, wrapping to the lowest on the page when none is higher.
// Example: orders 2, 5 and 7 with t 5 give 7, and with t 7 give 2; a negative t gives null.
TKPField *TKPPage::NextField(int t) const {
    if (t < 0)
        return nullptr;
    TKPField *best = nullptr, *lowest = nullptr;
    // With 32767 as the starting bound, a field whose tab order is 32767 or more is never chosen.
    int bestOrder = 32767, lowestOrder = 32767;
    ForCandidates(this, t, [&](TKPField *f) {
        int o = f->TabOrder();
        if (o > t && o < bestOrder) {
            best = f;
            bestOrder = o;
            // Nothing can beat t + 1, so the scan stops.
            if (o == t + 1)
                return false;
        }
        if (o < lowestOrder) {
            lowest = f;
            lowestOrder = o;
        }
        return true;
    });
    return best ? best : lowest;
}

// Mirror of NextField: the largest tab order below t, wrapping to the highest; with orders 2, 5
// and 7, t 5 gives 2 and t 2 gives 7.
TKPField *TKPPage::PriorField(int t) const {
    if (t < 0)
        return nullptr;
    TKPField *best = nullptr, *highest = nullptr;
    int bestOrder = -32767, highestOrder = -32767;
    ForCandidates(this, t, [&](TKPField *f) {
        int o = f->TabOrder();
        if (o < t && o > bestOrder) {
            best = f;
            bestOrder = o;
            if (o == t - 1)
                return false;
        }
        if (o > highestOrder) {
            highest = f;
            highestOrder = o;
        }
        return true;
    });
    return best ? best : highest;
}

void TKPPage::SetParentStream(TKorvanStream *parent) {
    TKorvanStream::SetParentStream(parent);
    // form_ changes only when the new parent is a form; any other parent leaves the old one in
    // place.
    if (auto *f = dynamic_cast<TKPForm *>(parent))
        form_ = f;
    // Reported after form_ is set, so the report reaches the new form's engine.
    ReportChange();
}

void TKPPage::Release() {
    // Reported before the base release, while the page can still reach its form.
    ReportChange();
    TKorvanStream::Release();
}

void TKPPage::Changed(TKorvanStream *aObject, bool isLoading) {
    // Goes straight to the engine, not through the form's Changed.
    if (form_ && form_->Engine())
        form_->Engine()->Change(aObject, isLoading);
}

} // namespace pressel
