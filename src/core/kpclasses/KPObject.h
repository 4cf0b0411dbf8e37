// The objects on a page: the TKPObject base with the template mechanism, and the kinds
// (lines, frames, logos, barcodes, buttons, texts, fields) with their templates.
#pragma once
#include "barcode/BarcodeGenerator.h"
#include "kpParser/FieldValues.h"
#include "kpclasses/KPForm.h"

namespace pressel {

// Base of every page object. It holds geometry, pen, brush and font settings, the page it sits on
// and its template, and every setter ends in ReportChange.
class TKPObject : public TKPStream {
    KP_CLASS_INFO
public:
    TKPObject();

    // When set, StoreSize stores the size even for an autosized object.
    bool WriteInFull() const { return writeInFull_; }
    void SetWriteInFull(bool v) { writeInFull_ = v; }

    // Bounds through the virtual accessors (lines and autosized kinds compute them).
    int32_t Left() const { return GetLeft(); }
    int32_t Top() const { return GetTop(); }
    int32_t Width() const { return GetWidth(); }
    int32_t Height() const { return GetHeight(); }
    void SetLeft(int32_t v) { SetLeftV(v); }
    void SetTop(int32_t v) { SetTopV(v); }
    void SetWidth(int32_t v) { SetWidthV(v); }
    void SetHeight(int32_t v) { SetHeightV(v); }
    // Built from the virtual accessors, so for a line with x1=50 and x2=10 it spans 10 to 50.
    TRect BoundsRect() const { return {Left(), Top(), Left() + Width(), Top() + Height()}; }

    bool Visible() const { return visible_; }
    // Goes through a virtual setter so kinds can react to the change.
    void SetVisible(bool v) { SetVisibleV(v); }
    bool Prints() const { return prints_; }
    void SetPrints(bool v) { SetPrintsV(v); }
    bool Autosize() const { return autosize_; }
    // Switching this changes what GetWidth and GetHeight return for logos, barcodes, texts and
    // fields.
    void SetAutosize(bool v) {
        autosize_ = v;
        ReportChange();
    }
    TkpAlignment Alignment() const { return alignment_; }
    void SetAlignment(TkpAlignment v) {
        alignment_ = v;
        ReportChange();
    }
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor v) {
        penColor_ = v;
        ReportChange();
    }
    TPenStyle PenStyle() const { return penStyle_; }
    void SetPenStyle(TPenStyle v) {
        penStyle_ = v;
        ReportChange();
    }
    int32_t PenWidth() const { return penWidth_; }
    void SetPenWidth(int32_t v) {
        penWidth_ = v;
        ReportChange();
    }
    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor v) {
        brushColor_ = v;
        ReportChange();
    }
    TBrushStyle BrushStyle() const { return brushStyle_; }
    void SetBrushStyle(TBrushStyle v) {
        brushStyle_ = v;
        ReportChange();
    }
    uint8_t FontCharset() const { return fontCharset_; }
    void SetFontCharset(uint8_t v) {
        fontCharset_ = v;
        ReportChange();
    }
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor v) {
        fontColor_ = v;
        ReportChange();
    }
    const std::string &FontName() const { return fontName_; }
    void SetFontName(const std::string &v) {
        fontName_ = v;
        ReportChange();
    }
    TFontStyles FontStyle() const { return fontStyle_; }
    void SetFontStyle(TFontStyles v) {
        fontStyle_ = v;
        ReportChange();
    }
    // Negative values are character heights in pixels; FontSize converts them to points.
    int32_t FontHeight() const { return fontHeight_; }
    void SetFontHeight(int32_t v) {
        fontHeight_ = v;
        ReportChange();
    }
    // Points, computed from FontHeight at the form's resolution; never stored.
    int32_t FontSize() const;
    void SetFontSize(int32_t v);

    // Null until SetParentStream attaches the object to a page whose form exists.
    TKPPage *Page() const { return page_; }
    // The form's default object of the same kind, or null. It is not owned, and its destructor
    // clears this link on the form's page objects.
    TKPObject *Template() const { return template_; }
    TKPForm *Form() const;

    // Stored rules
    bool StoreSize() const { return writeInFull_ || !autosize_; }

    // Sets page_ and template_, reports the move, and during a read applies the template.
    void SetParentStream(TKorvanStream *parent) override;
    void Release() override;
    // A reader gives an object its template's values before its own.
    std::unique_ptr<TPersistent> MakeReadBaseline() const override;
    // Objects sharing a template share a key; the key is null when there is no template.
    const void *ReadBaselineKey() const override { return template_; }
    // Forwards to the form's engine when there is one.
    virtual void Changed(TKorvanStream *aObject, bool isLoading);
    // Tags the report with whether a read is in progress.
    void ReportChange() { Changed(this, IsLoading()); }
    // Clears links to this object when it serves as a template.
    ~TKPObject() override;

    // Paints the object for a page painted into pageRect at scale s (PaintObjects.cpp).
    virtual void PaintObject(TCanvas &canvas, const TRect &pageRect, TkpPaintMode mode, double s);

protected:
    // Copies the template into an object created outside a read.
    void AfterConstruction() override;
    // The default accessors return stored fields; lines derive the values from their endpoints,
    // and autosized kinds measure them.
    virtual int32_t GetLeft() const { return left_; }
    virtual int32_t GetTop() const { return top_; }
    virtual int32_t GetWidth() const { return width_; }
    virtual int32_t GetHeight() const { return height_; }
    // Setters are virtual so that lines can move their endpoints instead.
    virtual void SetLeftV(int32_t v) {
        left_ = v;
        ReportChange();
    }
    virtual void SetTopV(int32_t v) {
        top_ = v;
        ReportChange();
    }
    virtual void SetWidthV(int32_t v) {
        width_ = v;
        ReportChange();
    }
    virtual void SetHeightV(int32_t v) {
        height_ = v;
        ReportChange();
    }
    virtual void SetVisibleV(bool v) {
        visible_ = v;
        ReportChange();
    }
    virtual void SetPrintsV(bool v) {
        prints_ = v;
        ReportChange();
    }

    bool writeInFull_ = false;
    // Page coordinates; a line ignores these and uses its endpoints.
    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool prints_ = true;
    bool autosize_ = false;
    TkpAlignment alignment_ = kpLeft;
    TColor penColor_ = clBlack;
    // Kinds that draw an outline set a visible pen in their constructors.
    TPenStyle penStyle_ = psClear;
    int32_t penWidth_ = 1;
    TColor brushColor_ = clWhite;
    TBrushStyle brushStyle_ = bsClear;
    uint8_t fontCharset_ = 0;
    TColor fontColor_ = clBlack;
    std::string fontName_ = "Arial";
    // One bit per font style, as in 1 << fsBold.
    TFontStyles fontStyle_ = 0;
    // Negative pixel height, 11 pixels high by default.
    int32_t fontHeight_ = -11;
    // Not owned; set from the page passed to SetParentStream.
    TKPPage *page_ = nullptr;
    // Not owned; may point at the form's default object for this kind.
    TKPObject *template_ = nullptr;
};

// A line defined by two endpoints; left, top, width and height are derived from them and moving
// them moves the endpoints.
class TKPLine : public TKPObject {
    KP_CLASS_INFO
public:
    TKPLine();
    int32_t X1() const { return x1_; }
    void SetX1(int32_t v) {
        x1_ = v;
        ReportChange();
    }
    int32_t Y1() const { return y1_; }
    void SetY1(int32_t v) {
        y1_ = v;
        ReportChange();
    }
    int32_t X2() const { return x2_; }
    void SetX2(int32_t v) {
        x2_ = v;
        ReportChange();
    }
    int32_t Y2() const { return y2_; }
    void SetY2(int32_t v) {
        y2_ = v;
        ReportChange();
    }
    void PaintObject(TCanvas &canvas, const TRect &pageRect, TkpPaintMode mode, double s) override;

protected:
    int32_t GetLeft() const override;
    int32_t GetTop() const override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    void SetLeftV(int32_t v) override;
    void SetTopV(int32_t v) override;
    void SetWidthV(int32_t v) override;
    void SetHeightV(int32_t v) override;

private:
    // Defaults give a diagonal whose bounds are 0, 0, 100, 100.
    int32_t x1_ = 0, y2_ = 100, x2_ = 100, y1_ = 0;
};

// A rectangle whose corner radius applies to rounded frame types.
class TKPFrame : public TKPObject {
    KP_CLASS_INFO
public:
    TKPFrame();
    TkpFrameType FrameType() const { return frameType_; }
    void SetFrameType(TkpFrameType v) {
        frameType_ = v;
        ReportChange();
    }
    int32_t Corner() const { return corner_; }
    void SetCorner(int32_t v) {
        corner_ = v;
        ReportChange();
    }
    void PaintObject(TCanvas &canvas, const TRect &pageRect, TkpPaintMode mode, double s) override;

private:
    TkpFrameType frameType_ = kpSquare;
    int32_t corner_ = 0;
};

// Both picture accessors call SyncPicture first, so a kind that builds its picture on demand hands
// out an up-to-date one.
class TKPLogo : public TKPObject {
    KP_CLASS_INFO
public:
    TKPLogo();
    // The returned pointer allows edits, which report through the picture's OnChange.
    TPicture *Picture() {
        SyncPicture();
        return &picture_;
    }
    const TPicture &Picture() const {
        SyncPicture();
        return picture_;
    }
    void SetPicture(const TPicture &p) { picture_.Assign(p); }
    // Always true and not stored.
    bool Transparent() const { return true; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v) {
        stretch_ = v;
        ReportChange();
    }
    void PaintObject(TCanvas &canvas, const TRect &pageRect, TkpPaintMode mode, double s) override;

protected:
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    // Brings a picture made on demand up to date before it is read.
    virtual void SyncPicture() const {}
    // Shared with TKPBarCode, which fills it from its generator.
    TPicture picture_;

private:
    bool stretch_ = false;
};

// Keeps each setting both in a field and in the generator. The picture is the generator's bitmap,
// rebuilt lazily when stale.
class TKPBarCode : public TKPLogo {
    KP_CLASS_INFO
public:
    TKPBarCode();
    float BarWidthMM() const { return barWidthMM_; }
    void SetBarWidthMM(float v);
    bool CheckCRC() const { return checkCRC_; }
    void SetCheckCRC(bool v);
    TColor ColorBar() const { return colorBar_; }
    void SetColorBar(TColor v);
    TColor ColorBK() const { return colorBK_; }
    void SetColorBK(TColor v);
    int32_t Density() const { return density_; }
    void SetDensity(int32_t v);
    double HeightMM() const { return heightMM_; }
    void SetHeightMM(double v);
    const std::string &ShowName() const { return showName_; }
    void SetShowName(const std::string &v) { showName_ = v; }
    bool ShowText() const { return showText_; }
    void SetShowText(bool v);
    TBarcodeStyle Style() const { return style_; }
    void SetStyle(TBarcodeStyle v);
    const std::string &Text() const { return text_; }
    void SetText(const std::string &v);
    // Edits made directly on the generator bypass the mirrored fields.
    TBarcodeGenerator &Generator() { return generator_; }
    const TBarcodeGenerator &Generator() const { return generator_; }
    // On a printer's canvas (one with a dot grid) the symbol is drawn in printer dots from
    // the generator's encoding; elsewhere the bitmap is drawn as a picture's.
    void PaintObject(TCanvas &canvas, const TRect &pageRect, TkpPaintMode mode, double s) override;

    // Flags the template copy and passes the form's resolution to the generator.
    void SetParentStream(TKorvanStream *parent) override;
    // While a stream fills the barcode the bitmap is made once, at the end, unless the
    // stream held the barcode's own bitmap.
    void ReadingStarted() override;
    // Closes the read's update bracket and keeps or rebuilds the bitmap.
    void Loaded() override;

protected:
    void AfterConstruction() override;
    // The picture is the generator's bitmap, made when it is first read after a change.
    void SyncPicture() const override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;

private:
    void GeneratorChanged();
    void PictureChanged();
    mutable bool syncing_ = false; // the picture is being brought up to date
    bool settingPicture_ = false;  // the generator is replacing the picture
    bool copyingTemplate_ = false; // the template is being copied during a read
    bool ownPictureRead_ = false;  // the stream held this barcode's own bitmap
    bool ctorUpdateOpen_ = false;  // the constructor's update bracket is still open
    // Bit 1 is showText_ and bit 2 is checkCRC_, so both set gives 3.
    int Options() const { return (showText_ ? 1 : 0) | (checkCRC_ ? 2 : 0); }
    // Declared before the mirrored fields, so it starts with its own defaults until the
    // constructor body pushes the fields' values.
    TBarcodeGenerator generator_;
    float barWidthMM_ = 0.2f;
    bool checkCRC_ = true;
    TColor colorBar_ = clBlack;
    TColor colorBK_ = clWhite;
    int32_t density_ = 1;
    double heightMM_ = 20;
    std::string showName_;
    bool showText_ = true;
    TBarcodeStyle style_ = bsCode39;
    std::string text_ = "1234567890";
};

// A filled, bold-captioned rectangle that is not printed by default.
class TKPButton : public TKPObject {
    KP_CLASS_INFO
public:
    TKPButton();
    const std::string &Caption() const { return caption_; }
    void SetCaption(const std::string &v) {
        caption_ = v;
        ReportChange();
    }
    void PaintObject(TCanvas &canvas, const TRect &pageRect, TkpPaintMode mode, double s) override;

private:
    std::string caption_ = "Button";
};

class TKPText : public TKPObject {
    KP_CLASS_INFO
public:
    TKPText();
    const std::string &ShowName() const { return showName_; }
    // Unlike the other setters, it does not report a change.
    void SetShowName(const std::string &v) { showName_ = v; }
    const std::string &Text() const { return text_; }
    void SetText(const std::string &v) {
        text_ = v;
        ReportChange();
    }
    int32_t Angle() const { return angle_; }
    void SetAngle(int32_t v) {
        angle_ = v;
        ReportChange();
    }
    int32_t CharSpacing() const { return charSpacing_; }
    void SetCharSpacing(int32_t v) {
        charSpacing_ = v;
        ReportChange();
    }
    int32_t LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(int32_t v) {
        lineSpacing_ = v;
        ReportChange();
    }
    bool Wordwrap() const { return wordwrap_; }
    void SetWordwrap(bool v) {
        wordwrap_ = v;
        ReportChange();
    }
    void PaintObject(TCanvas &canvas, const TRect &pageRect, TkpPaintMode mode, double s) override;

protected:
    // With Autosize: measured on the form's measuring canvas and stored (PaintMeasure.cpp).
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;

private:
    std::string showName_;
    std::string text_ = "Text";
    int32_t angle_ = 0, charSpacing_ = 0, lineSpacing_ = 0;
    bool wordwrap_ = false;
};

// A fillable field whose value is the shown text in data_. The format sets how typed values are
// parsed and formatted, and CheckIndex groups exclusive checkboxes.
class TKPField : public TKPObject {
    KP_CLASS_INFO
public:
    TKPField();
    const std::string &FieldName() const { return fieldName_; }
    void SetFieldName(const std::string &v);
    // Sets the name without any uniqueness check.
    void SetFieldNameRaw(const std::string &v) {
        fieldName_ = v;
        ReportChange();
    }
    // The name check of a field that was just created and still carries its automatic
    // name: every other field counts, the field itself does not (importers name the
    // fields they create this way, so a file's Field1 does not clash with itself).
    void SetNewFieldName(const std::string &v);
    TkpFieldformat Format() const { return format_; }
    void SetFormat(TkpFieldformat v);
    int32_t CheckIndex() const { return checkIndex_; }
    // 0 means no group; fields on one page with the same positive index act as exclusive
    // checkboxes.
    void SetCheckIndex(int32_t v) {
        checkIndex_ = v;
        ReportChange();
    }
    int32_t Maxlength() const { return maxlength_; }
    void SetMaxlength(int32_t v) {
        maxlength_ = v;
        ReportChange();
    }
    int32_t HelpContext() const { return helpContext_; }
    void SetHelpContext(int32_t v) {
        helpContext_ = v;
        ReportChange();
    }
    int32_t TabOrder() const { return tabOrder_; }
    void SetTabOrder(int32_t v) {
        tabOrder_ = v;
        ReportChange();
    }
    // Behaves the same as SetTabOrder.
    void SetTabOrderRaw(int32_t v) {
        tabOrder_ = v;
        ReportChange();
    }
    const std::string &EditMask() const { return editMask_; }
    void SetEditMask(const std::string &v) {
        editMask_ = v;
        ReportChange();
    }
    const std::string &Expression() const { return expression_; }
    void SetExpression(const std::string &v) {
        expression_ = v;
        ReportChange();
    }
    const std::string &Data() const { return data_; }
    // Stores the text as given, with no parsing or formatting.
    void SetData(const std::string &v) {
        data_ = v;
        ReportChange();
    }
    const std::string &Hint() const { return hint_; }
    void SetHint(const std::string &v) {
        hint_ = v;
        ReportChange();
    }
    int32_t LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(int32_t v) {
        lineSpacing_ = v;
        ReportChange();
    }
    bool Active() const { return active_; }
    void SetActive(bool v) {
        active_ = v;
        ReportChange();
    }
    const std::string &ComboItems() const { return comboItems_; }
    void SetComboItems(const std::string &v) {
        comboItems_ = v;
        ReportChange();
    }
    bool Store() const { return store_; }
    void SetStore(bool v) {
        store_ = v;
        ReportChange();
    }
    const std::string &FieldLink() const { return fieldLink_; }
    void SetFieldLink(const std::string &v) {
        fieldLink_ = v;
        ReportChange();
    }
    int32_t ActiveMinWidth() const { return activeMinWidth_; }
    void SetActiveMinWidth(int32_t v) {
        activeMinWidth_ = v;
        ReportChange();
    }
    const std::string &DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const std::string &v) {
        displayFormat_ = v;
        ReportChange();
    }
    bool ShowZero() const { return showZero_; }
    void SetShowZero(bool v) {
        showZero_ = v;
        ReportChange();
    }
    bool Wordwrap() const { return wordwrap_; }
    void SetWordwrap(bool v) {
        wordwrap_ = v;
        ReportChange();
    }
    const std::string &FieldParams() const { return fieldParams_; }
    void SetFieldParams(const std::string &v) {
        fieldParams_ = v;
        ReportChange();
    }

    // Value accessors: Data is always the text as shown; numbers and dates are
    // formatted when they are assigned.
    bool AsBoolean() const;
    void SetAsBoolean(bool v); // checking one box of a CheckIndex group clears the others
    long double AsFloat() const;
    void SetAsFloat(long double x);
    int32_t AsInteger() const;
    void SetAsInteger(int32_t n);
    double AsDateTime() const; // days since 1899-12-30
    void SetAsDateTime(double d);
    // Returns data_ unconverted.
    const std::string &AsString() const { return data_; }
    void SetAsString(const std::string &s);
    std::string FieldReference() const;
    // Casts the format's value straight to a field kind.
    TFieldKind Kind() const { return static_cast<TFieldKind>(format_); }
    void PaintObject(TCanvas &canvas, const TRect &pageRect, TkpPaintMode mode, double s) override;

protected:
    void AfterConstruction() override;
    // With Autosize: measured on the form's measuring canvas and stored (PaintMeasure.cpp).
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;

private:
    // Replaced by the form's next automatic name when the field is created outside a read.
    std::string fieldName_ = "Field";
    TkpFieldformat format_ = kpText;
    // tabOrder_ stays -1 until AfterConstruction assigns it.
    int32_t checkIndex_ = 0, maxlength_ = 0, helpContext_ = 0, tabOrder_ = -1;
    std::string editMask_, expression_, data_, hint_;
    int32_t lineSpacing_ = 0;
    bool active_ = false;
    std::string comboItems_;
    bool store_ = true;
    std::string fieldLink_;
    int32_t activeMinWidth_ = 80;
    std::string displayFormat_;
    bool showZero_ = false, wordwrap_ = false;
    std::string fieldParams_;
};

// The form's default objects, one per kind.
class TKPDefaultLine : public TKPLine {
    // The default classes add no members; the form holds one of each as the template for its kind.
    KP_CLASS_INFO
};
class TKPDefaultFrame : public TKPFrame {
    KP_CLASS_INFO
};
class TKPDefaultLogo : public TKPLogo {
    KP_CLASS_INFO
};
class TKPDefaultBarCode : public TKPBarCode {
    KP_CLASS_INFO
};
class TKPDefaultButton : public TKPButton {
    KP_CLASS_INFO
};
class TKPDefaultText : public TKPText {
    KP_CLASS_INFO
};
class TKPDefaultField : public TKPField {
    KP_CLASS_INFO
};

} // namespace pressel
