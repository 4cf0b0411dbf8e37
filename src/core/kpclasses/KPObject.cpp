/*
 * Implements the objects placed on a form's pages: class registration, the template link to the
 * form's default object of each kind, line geometry, autosized logos and barcodes, and typed
 * access to field values. Once SetParentStream attaches an object to a page, the object picks its
 * template. A new object then copies that template in AfterConstruction, while an object being
 * read gets the template's values through the read baseline. Every setter ends in ReportChange,
 * which reaches the engine through the page and its form. A barcode mirrors its settings into its
 * generator and keeps one update bracket open across construction and reading, so its bitmap is
 * built once.
 */
#include "kpclasses/KPObject.h"

#include "base/Errors.h"
#include "base/IntMath.h"
#include "kpParser/FieldValues.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"
#include "text/LocaleSettings.h"

#include <cmath>
#include <cstdlib>

namespace pressel {

// Property tables defined elsewhere; each registered class gets exactly one of them.
const std::vector<TPropInfo> &ObjectBaseProps();
const std::vector<TPropInfo> &LineProps();
const std::vector<TPropInfo> &FrameProps();
const std::vector<TPropInfo> &LogoProps();
const std::vector<TPropInfo> &BarCodeProps();
const std::vector<TPropInfo> &ButtonProps();
const std::vector<TPropInfo> &TextProps();
const std::vector<TPropInfo> &FieldProps();

// Defines StaticClass as a function-local static built on first call: the class name, the parent's
// class info, a factory that creates a new instance (or nullptr when Creatable is false), and the
// property table.
#define KP_DEFINE_CLASS(Cls, Parent, Props, Creatable)                                             \
    const TClassInfo &Cls::StaticClass() {                                                         \
        static const TClassInfo info{#Cls, &Parent::StaticClass(),                                 \
                                     Creatable                                                     \
                                         ? std::function<std::unique_ptr<TKorvanStream>()>([] {    \
                                               return std::unique_ptr<TKorvanStream>(new Cls);     \
                                           })                                                      \
                                         : nullptr,                                                \
                                     &Props};                                                      \
        return info;                                                                               \
    }

// Every kind is registered as creatable, and each default kind reuses its base kind's property
// table.
KP_DEFINE_CLASS(TKPObject, TKPStream, ObjectBaseProps, true)
KP_DEFINE_CLASS(TKPLine, TKPObject, LineProps, true)
KP_DEFINE_CLASS(TKPFrame, TKPObject, FrameProps, true)
KP_DEFINE_CLASS(TKPLogo, TKPObject, LogoProps, true)
KP_DEFINE_CLASS(TKPBarCode, TKPLogo, BarCodeProps, true)
KP_DEFINE_CLASS(TKPButton, TKPObject, ButtonProps, true)
KP_DEFINE_CLASS(TKPText, TKPObject, TextProps, true)
KP_DEFINE_CLASS(TKPField, TKPObject, FieldProps, true)
KP_DEFINE_CLASS(TKPDefaultLine, TKPLine, LineProps, true)
KP_DEFINE_CLASS(TKPDefaultFrame, TKPFrame, FrameProps, true)
KP_DEFINE_CLASS(TKPDefaultLogo, TKPLogo, LogoProps, true)
KP_DEFINE_CLASS(TKPDefaultBarCode, TKPBarCode, BarCodeProps, true)
KP_DEFINE_CLASS(TKPDefaultButton, TKPButton, ButtonProps, true)
KP_DEFINE_CLASS(TKPDefaultText, TKPText, TextProps, true)
KP_DEFINE_CLASS(TKPDefaultField, TKPField, FieldProps, true)

// ---- TKPObject --------------------------------------------------------------------------

TKPObject::TKPObject() = default;

// Only an object owned directly by a form is scanned for. Only direct children of the form's pages
// are visited, so that no page object is left holding a pointer to a destroyed template.
TKPObject::~TKPObject() {
    // A template going away while objects still point at it: clear their links.
    TKorvanStream *owner = Owner();
    // For an ordinary page object the owner is not a form, the cast yields null and the scan is
    // skipped.
    if (auto *form = dynamic_cast<TKPForm *>(owner)) {
        for (int i = 0; i < form->ChildCount(); ++i)
            if (auto *page = dynamic_cast<TKPPage *>(form->Child(i)))
                for (int k = 0; k < page->ChildCount(); ++k)
                    if (auto *o = dynamic_cast<TKPObject *>(page->Child(k)))
                        if (o->template_ == this)
                            o->template_ = nullptr;
    }
}

// Null until the object has been attached to a page.
TKPForm *TKPObject::Form() const {
    return page_ ? page_->Form() : nullptr;
}

// fontHeight_ is a negative pixel height, converted to points at the form's resolution, or at 96
// when there is no form or it reports none. Example: -16 at 96 dpi gives -(-16*72/96) = 12.
int32_t TKPObject::FontSize() const {
    int d = 96;
    if (TKPForm *f = Form())
        if (f->PixelsPerInch() > 0)
            d = f->PixelsPerInch();
    // The negation is done in 64 bits so that it cannot overflow, and the result is clamped back
    // into int32_t.
    int64_t size = -int64_t(MulDiv(fontHeight_, 72, d));
    return int32_t(std::min<int64_t>(size, INT32_MAX));
}

// Inverse of FontSize: 12 pt at 96 dpi stores -(12*96/72) = -16. A size below 1, a missing form or
// a resolution below 1 all fall back to 96.
void TKPObject::SetFontSize(int32_t v) {
    int n = 96;
    if (TKPForm *f = Form())
        if (v >= 1 && f->PixelsPerInch() >= 1)
            n = f->PixelsPerInch();
    fontHeight_ = -MulDiv(v, n, 72);
    ReportChange();
}

void TKPObject::SetParentStream(TKorvanStream *parent) {
    TKorvanStream::SetParentStream(parent);
    // The base call must run first, and this report must come before page_ is replaced, so the old
    // engine hears of the move.
    ReportChange(); // through the page link held before this call
    auto *page = dynamic_cast<TKPPage *>(parent);
    // A parent that is not a page with a form leaves page_ and template_ as they were.
    if (page && page->Form()) {
        TKPForm *form = page->Form();
        page_ = page;
        // The checks go from base kind to derived kind, so a later match overrides an earlier one:
        // a barcode is also a logo and ends up with the default barcode.
        TKPObject *t = nullptr;
        if (Is<TKPLine>())
            t = form->DefaultLine();
        if (Is<TKPFrame>())
            t = form->DefaultFrame();
        if (Is<TKPLogo>())
            t = form->DefaultLogo();
        if (Is<TKPBarCode>())
            t = form->DefaultBarCode();
        if (Is<TKPButton>())
            t = form->DefaultButton();
        if (Is<TKPText>())
            t = form->DefaultText();
        if (Is<TKPField>())
            t = form->DefaultField();
        template_ = t;
    }
    // While reading, the template's values are put in place first so the stream's own values land
    // on top of them.
    if (IsLoading() && template_)
        AssignUnchangedDuringRead(template_);
}

std::unique_ptr<TPersistent> TKPObject::MakeReadBaseline() const {
    std::unique_ptr<TPersistent> b = TKPStream::MakeReadBaseline();
    // The baseline a reader compares against also carries the template's values.
    if (b && template_)
        static_cast<TKPObject *>(b.get())->AssignUnchangedDuringRead(template_);
    return b;
}

// Only an object created outside a read copies its template in full; a read object already got the
// template's values in SetParentStream.
void TKPObject::AfterConstruction() {
    if (!IsLoading() && template_)
        Assign(template_);
}

void TKPObject::Release() {
    // Reported before the base release, while page_ still leads to the engine.
    ReportChange();
    TKorvanStream::Release();
}

void TKPObject::Changed(TKorvanStream *aObject, bool isLoading) {
    // With no page, form or engine, the change goes unreported.
    if (page_ && page_->Form() && page_->Form()->Engine())
        page_->Form()->Engine()->Change(aObject, isLoading);
}

// ---- lines ------------------------------------------------------------------------------

TKPLine::TKPLine() {
    // A line needs a visible pen, whereas the base default is a clear pen.
    penStyle_ = psSolid;
}

// The bounds come from the endpoints whatever their order.
int32_t TKPLine::GetLeft() const {
    return std::min(x1_, x2_);
}
int32_t TKPLine::GetTop() const {
    return std::min(y1_, y2_);
}
int32_t TKPLine::GetWidth() const {
    return std::abs(x2_ - x1_);
}
int32_t TKPLine::GetHeight() const {
    return std::abs(y2_ - y1_);
}

// Both ends move so the width is kept. With x1=10, x2=50 and v=30, x2 becomes 50+30-10=70 and x1
// becomes 30. The far end is set first because it uses the old near end.
void TKPLine::SetLeftV(int32_t v) {
    if (x1_ < x2_) {
        SetX2(x2_ + v - x1_);
        SetX1(v);
    } else {
        SetX1(x1_ + v - x2_);
        SetX2(v);
    }
    ReportChange();
}

// Same as SetLeftV on the y endpoints; when y1 equals y2 the else branch runs.
void TKPLine::SetTopV(int32_t v) {
    if (y1_ < y2_) {
        SetY2(y2_ + v - y1_);
        SetY1(v);
    } else {
        SetY1(y1_ + v - y2_);
        SetY2(v);
    }
    ReportChange();
}

// Keeps the smaller end and moves the other: x1=10, x2=50, v=20 makes x2=30.
void TKPLine::SetWidthV(int32_t v) {
    if (x1_ < x2_)
        SetX2(x1_ + v);
    else
        SetX1(x2_ + v);
    ReportChange();
}

// Same as SetWidthV for the y endpoints.
void TKPLine::SetHeightV(int32_t v) {
    if (y1_ < y2_)
        SetY2(y1_ + v);
    else
        SetY1(y2_ + v);
    ReportChange();
}

// ---- frames, logos, buttons, texts --------------------------------------------------------

TKPFrame::TKPFrame() {
    width_ = 100;
    height_ = 100;
    penStyle_ = psSolid;
    brushColor_ = clWhite;
    // A clear brush leaves the interior unfilled by default.
    brushStyle_ = bsClear;
}

TKPLogo::TKPLogo() {
    width_ = 100;
    height_ = 100;
    // Any edit to the picture counts as a change of the logo.
    picture_.OnChange = [this] { ReportChange(); };
}

int32_t TKPLogo::GetWidth() const {
    // The picture's size is used only when it has one; otherwise the stored width_ applies, as it
    // also does without autosize.
    if (autosize_ && !picture_.Empty() && picture_.Width() > 0)
        return picture_.Width();
    return width_;
}

int32_t TKPLogo::GetHeight() const {
    if (autosize_ && !picture_.Empty() && picture_.Height() > 0)
        return picture_.Height();
    return height_;
}

TKPButton::TKPButton() {
    // A button is not printed by default, and fontStyle_ is a bit set with one bit per style.
    prints_ = false;
    height_ = 25;
    width_ = 75;
    penStyle_ = psSolid;
    brushColor_ = clSilver;
    brushStyle_ = bsSolid;
    fontStyle_ = 1 << fsBold;
}

TKPText::TKPText() {
    autosize_ = true;
}

// ---- barcodes -----------------------------------------------------------------------------

TKPBarCode::TKPBarCode() {
    // The values pushed below are the member defaults, all initialized before the constructor body
    // runs.
    generator_.BeginUpdate();
    generator_.SetStyle(style_);
    generator_.SetText(text_);
    generator_.SetOptions(Options());
    generator_.SetBarWidthMM(barWidthMM_);
    generator_.SetHeightMM(heightMM_);
    generator_.SetDensity(density_);
    generator_.SetColorBar(static_cast<uint32_t>(colorBar_));
    generator_.SetColorBK(static_cast<uint32_t>(colorBK_));
    generator_.OnChange = [this] { GeneratorChanged(); };
    // A change of the bitmap counts when the settings change, not when it is made.
    generator_.OnStale = [this] { ReportChange(); };
    picture_.OnChange = [this] { PictureChanged(); };
    // The bracket stays open until AfterConstruction (or, for a barcode a stream is
    // creating, until the read has finished), so the bitmap is made once.
}

// During a read, a picture change that neither the generator nor the template copy caused must
// come from the stream, so it records whether the stream gave a bitmap.
void TKPBarCode::PictureChanged() {
    if (IsLoading() && !settingPicture_ && !copyingTemplate_)
        ownPictureRead_ = !picture_.Empty();
    // While syncing, the change was already reported when the generator went stale.
    if (!syncing_)
        ReportChange();
}

// Does nothing unless the generator is stale. The syncing_ flag stops re-entry through the picture
// accessors and is reset even when BmpData throws.
void TKPBarCode::SyncPicture() const {
    if (!generator_.Stale() || syncing_)
        return;
    syncing_ = true;
    try {
        generator_.BmpData(); // a new bitmap replaces the picture
    } catch (...) {
        syncing_ = false;
        throw;
    }
    syncing_ = false;
}

// Autosize asks for the size alone: a printer or a PDF never needs the bitmap.
int32_t TKPBarCode::GetWidth() const {
    // Uses the generator's computed size when it is positive; only when it is not is the bitmap
    // built, and the picture's size is then used.
    if (autosize_ && generator_.Stale()) {
        const int w = generator_.ResultSize().Width;
        if (w > 0)
            return w;
        SyncPicture();
    }
    return TKPLogo::GetWidth();
}

int32_t TKPBarCode::GetHeight() const {
    if (autosize_ && generator_.Stale()) {
        const int h = generator_.ResultSize().Height;
        if (h > 0)
            return h;
        SyncPicture();
    }
    return TKPLogo::GetHeight();
}

// Exactly one bracket stays open for Loaded to close: either the constructor's, reused here, or a
// new one.
void TKPBarCode::ReadingStarted() {
    ownPictureRead_ = false;
    if (ctorUpdateOpen_)
        ctorUpdateOpen_ = false; // the constructor's bracket now closes when the read ends
    else
        generator_.BeginUpdate();
}

void TKPBarCode::Loaded() {
    // Only a bitmap-class picture that came from the stream is handed to the generator as its
    // result, which saves rebuilding it.
    const bool adopted = ownPictureRead_ && picture_.GraphicClass() == "TBitmap";
    if (adopted)
        generator_.AdoptResult(picture_.Data());
    ownPictureRead_ = false;
    generator_.EndUpdate();
    // Without a bitmap of its own the barcode may still hold its template's; the generator
    // reports no change when its result (an empty one: the text cannot be encoded) equals
    // what it had before the read.
    if (!adopted) {
        const std::string &bmp = generator_.BmpData();
        // The picture is replaced only when it differs from the generator's output: an empty
        // result against a non-empty picture, a different graphic class, or different bytes.
        if (bmp.empty() ? !picture_.Empty()
                        : picture_.GraphicClass() != "TBitmap" || picture_.Data() != bmp)
            GeneratorChanged();
    }
}

// settingPicture_ keeps PictureChanged from taking this picture for one read from the stream.
void TKPBarCode::GeneratorChanged() {
    const std::string &bmp = generator_.BmpData();
    settingPicture_ = true;
    try {
        if (bmp.empty())
            picture_.Clear();
        else
            picture_.SetGraphic("TBitmap", bmp);
    } catch (...) {
        settingPicture_ = false;
        throw;
    }
    settingPicture_ = false;
}

void TKPBarCode::AfterConstruction() {
    // The base copies the template first; the fixed values below then override it inside a nested
    // bracket, and the stream overrides them in turn when reading.
    TKPLogo::AfterConstruction();
    // A new barcode starts with these whatever its template holds.
    generator_.BeginUpdate();
    SetShowText(true);
    SetCheckCRC(true);
    SetAutosize(true);
    SetBarWidthMM(0.2f);
    SetDensity(1);
    SetHeightMM(20);
    SetColorBar(clBlack);
    SetColorBK(clWhite);
    SetText("1234567890");
    generator_.EndUpdate();
    // The nested bracket has just closed. The outer one stays open for ReadingStarted and Loaded
    // when a stream owns the barcode, and is closed here otherwise.
    if (Owner() && Owner()->IsLoading())
        ctorUpdateOpen_ = true; // a stream is creating the barcode
    else
        generator_.EndUpdate();
}

void TKPBarCode::SetParentStream(TKorvanStream *parent) {
    // Marks the template copy done during a read, so its picture is not taken for the barcode's
    // own.
    copyingTemplate_ = true;
    try {
        TKPLogo::SetParentStream(parent);
    } catch (...) {
        copyingTemplate_ = false;
        throw;
    }
    copyingTemplate_ = false;
    if (TKPForm *f = Form())
        generator_.SetPixelsPerInch(f->PixelsPerInch() > 0 ? f->PixelsPerInch() : 96);
}

// Each setter stores the value and forwards it; the report comes from the generator's OnStale
// hook.
void TKPBarCode::SetBarWidthMM(float v) {
    barWidthMM_ = v;
    generator_.SetBarWidthMM(v);
}
void TKPBarCode::SetCheckCRC(bool v) {
    checkCRC_ = v;
    generator_.SetOptions(Options());
}
void TKPBarCode::SetColorBar(TColor v) {
    colorBar_ = v;
    generator_.SetColorBar(uint32_t(v));
}
void TKPBarCode::SetColorBK(TColor v) {
    colorBK_ = v;
    generator_.SetColorBK(uint32_t(v));
}
void TKPBarCode::SetDensity(int32_t v) {
    density_ = v;
    generator_.SetDensity(v);
}
void TKPBarCode::SetHeightMM(double v) {
    heightMM_ = v;
    generator_.SetHeightMM(v);
}
void TKPBarCode::SetShowText(bool v) {
    showText_ = v;
    generator_.SetOptions(Options());
}
void TKPBarCode::SetStyle(TBarcodeStyle v) {
    style_ = v;
    generator_.SetStyle(v);
}
void TKPBarCode::SetText(const std::string &v) {
    text_ = v;
    generator_.SetText(v);
}

// ---- fields -------------------------------------------------------------------------------

TKPField::TKPField() {
    autosize_ = true;
    // A field is autosized by default, so these sizes apply only once Autosize is off.
    height_ = 16;
    width_ = 100;
}

void TKPField::AfterConstruction() {
    TKPObject::AfterConstruction();
    // Only a field newly created on a page with a form gets an automatic name and a tab order one
    // less than the page's field count.
    if (!IsLoading() && page_ && page_->Form()) {
        SetFieldNameRaw(page_->Form()->NextFieldName());
        tabOrder_ = page_->FieldCount() - 1;
    }
}

void TKPField::SetFieldName(const std::string &v) {
    TKPEngine *engine = Form() ? Form()->Engine() : nullptr;
    // A duplicate is rejected only outside a read, with an engine that wants exceptions; otherwise
    // any name is accepted.
    if (!IsLoading() && engine && engine->WantExceptions() && engine->FindField(v))
        throw EKPError("Fieldname already used: " + v);
    fieldName_ = v;
    ReportChange();
}

void TKPField::SetNewFieldName(const std::string &v) {
    TKPForm *form = Form();
    TKPEngine *engine = form ? form->Engine() : nullptr;
    // Checks the direct children of every page, skips this field and compares case-insensitively.
    if (!IsLoading() && engine && engine->WantExceptions())
        for (int i = 0; i < form->PageCount(); ++i) {
            TKPPage *page = form->Pages(i);
            for (int k = 0; k < page->ChildCount(); ++k) {
                auto *f = dynamic_cast<TKPField *>(page->Child(k));
                if (f && f != this && SameTextIgnoreCase(f->fieldName_, v))
                    throw EKPError("Fieldname already used: " + v);
            }
        }
    fieldName_ = v;
    ReportChange();
}

void TKPField::SetFormat(TkpFieldformat v) {
    format_ = v;
    // Outside a read, the kind's defaults replace the display format, and the edit mask when the
    // kind has one. During a read only the format is stored, so the stream's values survive.
    if (!IsLoading()) {
        TFieldFormatDefaults d = FieldFormatDefaults(Kind());
        displayFormat_ = d.DisplayFormat;
        if (d.EditMask)
            editMask_ = *d.EditMask;
        if (d.CheckboxLook) {
            penStyle_ = psSolid;
            penWidth_ = 2;
            autosize_ = true;
        }
    }
    ReportChange();
}

bool TKPField::AsBoolean() const {
    return FieldAsBoolean(data_);
}

void TKPField::SetAsBoolean(bool v) {
    // Checking a box whose CheckIndex is above 0 clears every field on the same page with that
    // index, this one included. The nested calls pass false, so they do not recurse further.
    if (v && checkIndex_ > 0 && !IsLoading() && page_) {
        for (int i = 0; i < page_->ChildCount(); ++i)
            if (auto *f = dynamic_cast<TKPField *>(page_->Child(i)))
                if (f->checkIndex_ == checkIndex_)
                    f->SetAsBoolean(false);
    }
    SetData(FieldBooleanData(v));
}

long double TKPField::AsFloat() const {
    // Each conversion depends on the field's kind and parses or formats the text held in data_.
    return FieldAsFloat(Kind(), data_);
}

void TKPField::SetAsFloat(long double x) {
    SetData(FieldFloatData(Kind(), x, displayFormat_, showZero_));
}

int32_t TKPField::AsInteger() const {
    return FieldAsInteger(Kind(), data_);
}

void TKPField::SetAsInteger(int32_t n) {
    SetData(FieldIntegerData(n, showZero_));
}

double TKPField::AsDateTime() const {
    return FieldAsDateTime(data_);
}

void TKPField::SetAsDateTime(double d) {
    SetData(FieldDateTimeData(d, displayFormat_));
}

void TKPField::SetAsString(const std::string &s) {
    // When the text yields no value for this kind, the data is left unchanged.
    if (auto d = FieldStringData(Kind(), s, displayFormat_, showZero_))
        SetData(*d);
}

std::string TKPField::FieldReference() const {
    // Qualified to reach the free function rather than this member.
    return pressel::FieldReference(fieldName_);
}

} // namespace pressel
