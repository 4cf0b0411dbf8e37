// The form document: TKPForm (the root, with its seven object templates and its pages)
// and TKPPage (paper, orientation, size, background and the objects in paint order).
#pragma once
#include "canvas/Geometry.h"
#include "picture/Picture.h"
#include "korvanstream/Component.h"
#include "kpclasses/KPTypes.h"
#include "kpclasses/PaintMode.h"
#include "text/StringList.h"

#include <memory>

namespace pressel {

// The header refers to these classes only by pointer.
class TKPEngine;
class TKPPage;
class TKPObject;
class TKPField;
class TKPLine;
class TKPFrame;
class TKPLogo;
class TKPBarCode;
class TKPButton;
class TKPText;

// Gives each class its own StaticClass and a ClassType override returning it, so the runtime class
// matches the registration; the macro leaves the access at public.
#define KP_CLASS_INFO                                                                              \
public:                                                                                            \
    static const TClassInfo &StaticClass();                                                        \
    const TClassInfo &ClassType() const override {                                                 \
        return StaticClass();                                                                      \
    }

// Common base of form and page; it adds only its class registration.
class TKPStream : public TKorvanStream {
    KP_CLASS_INFO
};

// Among the setters, only the name and resolution setters report a change; SetPassword hashes
// without reporting, and the rest only store.
class TKPForm : public TKPStream {
    KP_CLASS_INFO
public:
    TKPForm();

    const std::string &FormName() const { return formName_; }
    void SetFormName(const std::string &v);
    const std::string &Comment() const { return comment_; }
    void SetComment(const std::string &v) { comment_ = v; }
    // The stored password is a salted hash; setting a plain password hashes it (while a
    // stream is read the stored value is taken as it is).
    std::string Password() const { return password_; }
    void SetPassword(const std::string &v);
    // An empty stored value means no password.
    bool HasPassword() const { return !password_.empty(); }
    // True when text is the password, letter case ignored.
    bool CheckPassword(const std::string &text) const;
    int32_t PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int32_t v);
    TColor ActiveColor() const { return activeColor_; }
    void SetActiveColor(TColor v) { activeColor_ = v; }
    TColor ActivePenColor() const { return activePenColor_; }
    void SetActivePenColor(TColor v) { activePenColor_ = v; }
    TPenStyle ActivePenStyle() const { return activePenStyle_; }
    void SetActivePenStyle(TPenStyle v) { activePenStyle_ = v; }
    int32_t ActivePenWidth() const { return activePenWidth_; }
    void SetActivePenWidth(int32_t v) { activePenWidth_ = v; }
    TColor ActiveBrushColor() const { return activeBrushColor_; }
    void SetActiveBrushColor(TColor v) { activeBrushColor_ = v; }
    TBrushStyle ActiveBrushStyle() const { return activeBrushStyle_; }
    void SetActiveBrushStyle(TBrushStyle v) { activeBrushStyle_ = v; }
    bool ActiveCheckboxBorder() const { return activeCheckboxBorder_; }
    void SetActiveCheckboxBorder(bool v) { activeCheckboxBorder_ = v; }

    // The engine is not owned; until SetEngine is called, change reports are dropped.
    TKPEngine *Engine() const { return engine_; }
    void SetEngine(TKPEngine *e) { engine_ = e; }
    TStringList &MeasureLines() { return measureLines_; }
    // Scratch canvas for autosize measuring, made on first use by the installed canvas
    // factory; nullptr when there is none (PaintMeasure.cpp).
    TCanvas *MeasureCanvas();

    TKPLine *DefaultLine() const;
    TKPFrame *DefaultFrame() const;
    TKPLogo *DefaultLogo() const;
    TKPBarCode *DefaultBarCode() const;
    TKPButton *DefaultButton() const;
    TKPText *DefaultText() const;
    TKPField *DefaultField() const;

    // Pages of this form in order (the children after the templates).
    int PageCount() const;
    TKPPage *Pages(int index) const;

    std::string NextFieldName() const;
    // Virtual; the default forwards the report to the engine.
    virtual void Changed(TKorvanStream *aObject, bool isLoading);
    // Reports the form itself, with the current loading state.
    void ReportChange() { Changed(this, IsLoading()); }

private:
    std::string formName_ = "Untitled Form";
    std::string comment_;
    std::string password_;
    // Never zero: SetPixelsPerInch ignores zero, and its rescale divides by this.
    int32_t pixelsPerInch_ = 96;
    TColor activeColor_ = 0x0080FFFF;
    TColor activePenColor_ = clBlack;
    TPenStyle activePenStyle_ = psClear;
    int32_t activePenWidth_ = 1;
    TColor activeBrushColor_ = 0x0080FFFF;
    TBrushStyle activeBrushStyle_ = bsSolid;
    bool activeCheckboxBorder_ = true;
    // Not owned; set through SetEngine.
    TKPEngine *engine_ = nullptr;
    TStringList measureLines_;
    std::shared_ptr<TCanvas> measureCanvas_; // shared_ptr: TCanvas is incomplete here
};

class TKPPage : public TKPStream {
    KP_CLASS_INFO
public:
    TKPPage();

    const std::string &PageName() const { return pageName_; }
    void SetPageName(const std::string &v) {
        pageName_ = v;
        ReportChange();
    }
    // Setting the paper size recomputes Width and Height from the paper table when the page has a
    // form.
    TkpPaperSize PaperSize() const { return paperSize_; }
    void SetPaperSize(TkpPaperSize p);
    TkpOrientation Orientation() const { return orientation_; }
    void SetOrientation(TkpOrientation o);
    int32_t Width() const { return width_; }
    void SetWidth(int32_t v);
    int32_t Height() const { return height_; }
    void SetHeight(int32_t v);
    int32_t PrinterOffsetX() const { return printerOffsetX_; }
    void SetPrinterOffsetX(int32_t v) {
        printerOffsetX_ = v;
        ReportChange();
    }
    int32_t PrinterOffsetY() const { return printerOffsetY_; }
    void SetPrinterOffsetY(int32_t v) {
        printerOffsetY_ = v;
        ReportChange();
    }
    TColor Color() const { return color_; }
    void SetColor(TColor v) {
        color_ = v;
        ReportChange();
    }
    bool PrinterStretch() const { return printerStretch_; }
    void SetPrinterStretch(bool v) {
        printerStretch_ = v;
        ReportChange();
    }
    bool PrinterDuplex() const { return printerDuplex_; }
    void SetPrinterDuplex(bool v) {
        printerDuplex_ = v;
        ReportChange();
    }
    bool PrinterColor() const { return printerColor_; }
    void SetPrinterColor(bool v) {
        printerColor_ = v;
        ReportChange();
    }
    // Pointer to the owned picture; edits made through it are reported by the OnChange hook the
    // constructor installs.
    TPicture *Background() { return &background_; }
    const TPicture &Background() const { return background_; }
    // Copies into the owned picture instead of replacing it, so the hook set in the constructor
    // stays.
    void SetBackground(const TPicture &p) { background_.Assign(p); }
    TkpBackgroundAlign BackgroundAlign() const { return backgroundAlign_; }
    void SetBackgroundAlign(TkpBackgroundAlign v) {
        backgroundAlign_ = v;
        ReportChange();
    }
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v) {
        visible_ = v;
        ReportChange();
    }

    // The form found in SetParentStream; null until the page gets a form parent.
    TKPForm *Form() const { return form_; }

    // Paints the page and its objects into r (PaintPage.cpp); EKPError "Page width is
    // zero" for a page without width.
    virtual void PaintPage(TCanvas &canvas, const TRect &r, TkpPaintMode mode);

    // Every child counts as an object; Objects throws for a child that isn't one.
    int ObjectCount() const { return ChildCount(); }
    TKPObject *Objects(int index) const;
    int FieldCount() const;
    TKPField *Fields(int n) const;
    int FrameCount() const;
    TKPFrame *Frames(int n) const;
    int LineCount() const;
    TKPLine *Lines(int n) const;
    int LogoCount() const;
    TKPLogo *Logos(int n) const;
    int TextCount() const;
    TKPText *Texts(int n) const;
    TKPObject *AddObject(const TClassInfo &cls);
    TKPField *AddField();
    TKPFrame *AddFrame();
    TKPLine *AddLine();
    TKPLogo *AddLogo();
    TKPBarCode *AddBarCode();
    TKPText *AddText();
    TKPButton *AddButton();
    // Origin at zero, sized by the current width and height.
    TRect PageBounds() const { return {0, 0, width_, height_}; }
    // Both return null for a negative tabOrder and when the page has no candidate field.
    TKPField *NextField(int tabOrder) const;
    TKPField *PriorField(int tabOrder) const;

    void SetParentStream(TKorvanStream *parent) override;
    void Release() override;
    virtual void Changed(TKorvanStream *aObject, bool isLoading);
    void ReportChange() { Changed(this, IsLoading()); }

    // Width and Height are streamed only for custom paper; other sizes are derived again by
    // SetPaperSize.
    bool StoreSize() const { return paperSize_ == kpCustomPaper; }

private:
    std::string pageName_ = "Untitled Page";
    TkpPaperSize paperSize_ = kpLetter;
    TkpOrientation orientation_ = kpPortrait;
    // Used until SetPaperSize first derives the size from a form's resolution.
    int32_t height_ = 1056;
    int32_t width_ = 816;
    TColor color_ = clWhite;
    bool printerDuplex_ = false;
    bool printerStretch_ = false;
    bool printerColor_ = true;
    TPicture background_;
    TkpBackgroundAlign backgroundAlign_ = kpStretch;
    int32_t printerOffsetY_ = 0;
    int32_t printerOffsetX_ = 0;
    bool visible_ = true;
    TKPForm *form_ = nullptr;
};

} // namespace pressel
