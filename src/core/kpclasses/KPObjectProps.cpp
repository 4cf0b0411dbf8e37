// Descriptor tables of the object kinds, in stream order.
#include "korvanstream/PropBuilder.h"
#include "kpclasses/KPObject.h"

namespace pressel {

namespace {

using O = PropsOf<TKPObject>;

// Template-relative: written with WriteInFull, without a template, or when the value
// differs from the template's.
TPropInfo Tmpl(TPropInfo p) {
    // Overwrites whatever store rule the builder set with a predicate that compares the object
    // against its template.
    p.Stored = srPredicate;
    // The getters are captured by value because the lambda is stored inside the returned copy of
    // p, so a reference to the local p would dangle once Tmpl returns.
    auto ord = p.GetOrd;
    auto str = p.GetStr;
    auto flt = p.GetFloat;
    // Compares the object with its own template through the same getter: ordinal first, then
    // string, then float. For example, a text with Angle 90 against a template's 0 is written, and
    // one with 0 is skipped.
    p.StoredFn = [ord, str, flt](const TPersistent *o) {
        auto *obj = static_cast<const TKPObject *>(o);
        const TKPObject *t = obj->Template();
        // With no template there is nothing to compare against, so the row is written.
        if (obj->WriteInFull() || !t)
            return true;
        if (ord)
            return ord(obj) != ord(t);
        if (str)
            return str(obj) != str(t);
        if (flt)
            return flt(obj) != flt(t);
        // A row whose builder filled none of the three getters falls back to being written.
        return true;
    };
    return p;
}

// Whether Width and Height are written depends only on the object's StoreSize; templates play no
// part in it.
TPropInfo Size(TPropInfo p) {
    p.Stored = srPredicate;
    p.StoredFn = [](const TPersistent *o) {
        return static_cast<const TKPObject *>(o)->StoreSize();
    };
    return p;
}

// Left and Top both carry default 0.
TPropInfo LeftRow() {
    return WithDefault(O::Int("Left", &TKPObject::Left, &TKPObject::SetLeft), 0);
}
TPropInfo TopRow() {
    return WithDefault(O::Int("Top", &TKPObject::Top, &TKPObject::SetTop), 0);
}
TPropInfo WidthRow() {
    return Size(O::Int("Width", &TKPObject::Width, &TKPObject::SetWidth));
}
TPropInfo HeightRow() {
    return Size(O::Int("Height", &TKPObject::Height, &TKPObject::SetHeight));
}
// Visible carries default 1, true.
TPropInfo VisibleRow() {
    return WithDefault(O::Bool("Visible", &TKPObject::Visible, &TKPObject::SetVisible), 1);
}
// Prints defaults to true unless a caller passes false, as ButtonProps does.
TPropInfo PrintsRow(bool def = true) {
    return WithDefault(O::Bool("Prints", &TKPObject::Prints, &TKPObject::SetPrints), def);
}
// Autosize and Alignment are template-relative rows shared by texts and fields.
TPropInfo AutosizeRow() {
    return Tmpl(O::Bool("Autosize", &TKPObject::Autosize, &TKPObject::SetAutosize));
}
TPropInfo AlignmentRow() {
    return Tmpl(
        O::Ord("Alignment", types::Alignment, &TKPObject::Alignment, &TKPObject::SetAlignment));
}
// The four bound rows always go in the order Left, Top, Width, Height.
void AddBounds(std::vector<TPropInfo> &v) {
    v.push_back(LeftRow());
    v.push_back(TopRow());
    v.push_back(WidthRow());
    v.push_back(HeightRow());
}
// The three pen rows always come first. brush appends the two brush rows after them, and lines
// pass false because TKPLine paints with a clear brush.
void AddPen(std::vector<TPropInfo> &v, bool brush) {
    v.push_back(
        Tmpl(O::Ord("PenColor", types::Color, &TKPObject::PenColor, &TKPObject::SetPenColor)));
    v.push_back(
        Tmpl(O::Ord("PenStyle", types::PenStyle, &TKPObject::PenStyle, &TKPObject::SetPenStyle)));
    v.push_back(Tmpl(O::Int("PenWidth", &TKPObject::PenWidth, &TKPObject::SetPenWidth)));
    if (brush) {
        v.push_back(Tmpl(
            O::Ord("BrushColor", types::Color, &TKPObject::BrushColor, &TKPObject::SetBrushColor)));
        v.push_back(Tmpl(O::Ord("BrushStyle", types::BrushStyle, &TKPObject::BrushStyle,
                                &TKPObject::SetBrushStyle)));
    }
}
void AddFont(std::vector<TPropInfo> &v) {
    v.push_back(Tmpl(O::Str("FontName", &TKPObject::FontName, &TKPObject::SetFontName)));
    // FontSize goes through NeverStored, unlike the Tmpl font rows around it, so the font's size
    // reaches the stream through FontHeight.
    v.push_back(NeverStored(O::Int("FontSize", &TKPObject::FontSize, &TKPObject::SetFontSize)));
    v.push_back(Tmpl(O::Int("FontHeight", &TKPObject::FontHeight, &TKPObject::SetFontHeight)));
    v.push_back(
        Tmpl(O::Ord("FontColor", types::Color, &TKPObject::FontColor, &TKPObject::SetFontColor)));
    v.push_back(Tmpl(
        O::Ord("FontStyle", types::FontStyles, &TKPObject::FontStyle, &TKPObject::SetFontStyle)));
    v.push_back(Tmpl(O::Ord("FontCharset", types::FontCharset, &TKPObject::FontCharset,
                            &TKPObject::SetFontCharset)));
}

} // namespace

// The base kind's table is exactly the base-node rows, copied once on the first call.
const std::vector<TPropInfo> &ObjectBaseProps() {
    static const std::vector<TPropInfo> p = BaseNodeProps();
    return p;
}

// Each kind's table is built once by the immediately invoked lambda. C++ initialises a
// function-local static only once, even when the first calls run concurrently, so the returned
// reference stays valid for the rest of the program.
const std::vector<TPropInfo> &LineProps() {
    using L = PropsOf<TKPLine>;
    static const std::vector<TPropInfo> props = [] {
        // Every kind starts from the base-node rows and appends its own in stream order, so moving
        // a push_back moves that row in the stream and shifts every row after it.
        std::vector<TPropInfo> v = BaseNodeProps();
        // The line coordinates are plain rows, with neither WithDefault nor Tmpl.
        v.push_back(L::Int("X1", &TKPLine::X1, &TKPLine::SetX1));
        v.push_back(L::Int("Y1", &TKPLine::Y1, &TKPLine::SetY1));
        v.push_back(L::Int("X2", &TKPLine::X2, &TKPLine::SetX2));
        v.push_back(L::Int("Y2", &TKPLine::Y2, &TKPLine::SetY2));
        v.push_back(VisibleRow());
        AddPen(v, false);
        // For lines, Prints comes after the pen rows, with no brush rows between them.
        v.push_back(PrintsRow());
        return v;
    }();
    return props;
}

const std::vector<TPropInfo> &FrameProps() {
    using F = PropsOf<TKPFrame>;
    static const std::vector<TPropInfo> props = [] {
        std::vector<TPropInfo> v = BaseNodeProps();
        // FrameType and Corner precede the bounds, so they come first in a frame's rows.
        v.push_back(Tmpl(
            F::Ord("FrameType", types::FrameType, &TKPFrame::FrameType, &TKPFrame::SetFrameType)));
        v.push_back(Tmpl(F::Int("Corner", &TKPFrame::Corner, &TKPFrame::SetCorner)));
        AddBounds(v);
        v.push_back(VisibleRow());
        AddPen(v, true);
        v.push_back(PrintsRow());
        return v;
    }();
    return props;
}

namespace {
// Logos and barcodes share these rows, so a barcode's table carries every logo row before its own.
void AddLogoRows(std::vector<TPropInfo> &v) {
    using G = PropsOf<TKPLogo>;
    // The cast selects the non-const Picture overload, the one returning TPicture *, out of the
    // overload set.
    v.push_back(G::Pic("Picture", static_cast<TPicture *(TKPLogo::*)()>(&TKPLogo::Picture)));
    v.push_back(Tmpl(G::Bool("Stretch", &TKPLogo::Stretch, &TKPLogo::SetStretch)));
    AddBounds(v);
    v.push_back(VisibleRow());
    v.push_back(AutosizeRow());
    AddPen(v, true);
    v.push_back(PrintsRow());
}
} // namespace

const std::vector<TPropInfo> &LogoProps() {
    static const std::vector<TPropInfo> props = [] {
        std::vector<TPropInfo> v = BaseNodeProps();
        AddLogoRows(v);
        return v;
    }();
    return props;
}

const std::vector<TPropInfo> &BarCodeProps() {
    using B = PropsOf<TKPBarCode>;
    static const std::vector<TPropInfo> props = [] {
        std::vector<TPropInfo> v = BaseNodeProps();
        AddLogoRows(v);
        // The barcode-only rows follow the logo rows. BarWidthMM is described as single precision,
        // and HeightMM below as double.
        v.push_back(B::Float("BarWidthMM", types::Single, &TKPBarCode::BarWidthMM,
                             &TKPBarCode::SetBarWidthMM));
        v.push_back(B::Bool("CheckCRC", &TKPBarCode::CheckCRC, &TKPBarCode::SetCheckCRC));
        // The bar colour defaults to clBlack, the background to clWhite and Density to 1.
        v.push_back(WithDefault(
            B::Ord("ColorBar", types::Color, &TKPBarCode::ColorBar, &TKPBarCode::SetColorBar),
            clBlack));
        v.push_back(WithDefault(
            B::Ord("ColorBK", types::Color, &TKPBarCode::ColorBK, &TKPBarCode::SetColorBK),
            clWhite));
        v.push_back(
            WithDefault(B::Int("Density", &TKPBarCode::Density, &TKPBarCode::SetDensity), 1));
        v.push_back(
            B::Float("HeightMM", types::Double, &TKPBarCode::HeightMM, &TKPBarCode::SetHeightMM));
        // ShowName and Text are plain string rows here, as they are for TKPText.
        v.push_back(B::Str("ShowName", &TKPBarCode::ShowName, &TKPBarCode::SetShowName));
        v.push_back(B::Bool("ShowText", &TKPBarCode::ShowText, &TKPBarCode::SetShowText));
        v.push_back(
            B::Ord("Style", types::BarcodeStyle, &TKPBarCode::Style, &TKPBarCode::SetStyle));
        v.push_back(B::Str("Text", &TKPBarCode::Text, &TKPBarCode::SetText));
        return v;
    }();
    return props;
}

const std::vector<TPropInfo> &ButtonProps() {
    using B = PropsOf<TKPButton>;
    static const std::vector<TPropInfo> props = [] {
        std::vector<TPropInfo> v = BaseNodeProps();
        // Caption comes before the bounds, so it is the button's first own row.
        v.push_back(B::Str("Caption", &TKPButton::Caption, &TKPButton::SetCaption));
        AddBounds(v);
        v.push_back(VisibleRow());
        // Buttons pass false for Prints and place it before the pen and font rows, unlike the
        // other kinds.
        v.push_back(PrintsRow(false));
        AddPen(v, true);
        AddFont(v);
        return v;
    }();
    return props;
}

const std::vector<TPropInfo> &TextProps() {
    using T = PropsOf<TKPText>;
    static const std::vector<TPropInfo> props = [] {
        std::vector<TPropInfo> v = BaseNodeProps();
        // ShowName and Text take no template comparison, unlike the spacing and layout rows after
        // them.
        v.push_back(T::Str("ShowName", &TKPText::ShowName, &TKPText::SetShowName));
        v.push_back(T::Str("Text", &TKPText::Text, &TKPText::SetText));
        v.push_back(Tmpl(T::Int("Angle", &TKPText::Angle, &TKPText::SetAngle)));
        v.push_back(Tmpl(T::Int("CharSpacing", &TKPText::CharSpacing, &TKPText::SetCharSpacing)));
        v.push_back(Tmpl(T::Int("LineSpacing", &TKPText::LineSpacing, &TKPText::SetLineSpacing)));
        v.push_back(Tmpl(T::Bool("Wordwrap", &TKPText::Wordwrap, &TKPText::SetWordwrap)));
        AddBounds(v);
        v.push_back(VisibleRow());
        v.push_back(AutosizeRow());
        v.push_back(AlignmentRow());
        AddPen(v, true);
        AddFont(v);
        v.push_back(PrintsRow());
        return v;
    }();
    return props;
}

const std::vector<TPropInfo> &FieldProps() {
    using F = PropsOf<TKPField>;
    static const std::vector<TPropInfo> props = [] {
        std::vector<TPropInfo> v = BaseNodeProps();
        // Fields put Autosize and Alignment before the bounds, while texts put them after, so each
        // table's order stands on its own.
        v.push_back(F::Str("FieldName", &TKPField::FieldName, &TKPField::SetFieldName));
        v.push_back(F::Str("FieldLink", &TKPField::FieldLink, &TKPField::SetFieldLink));
        v.push_back(F::Str("FieldParams", &TKPField::FieldParams, &TKPField::SetFieldParams));
        v.push_back(
            Tmpl(F::Ord("Format", types::FieldFormat, &TKPField::Format, &TKPField::SetFormat)));
        // TabOrder, Hint, Data and the other plain string rows bypass Tmpl and so ignore the
        // template.
        v.push_back(F::Int("TabOrder", &TKPField::TabOrder, &TKPField::SetTabOrder));
        v.push_back(Tmpl(F::Bool("Active", &TKPField::Active, &TKPField::SetActive)));
        v.push_back(Tmpl(F::Bool("Store", &TKPField::Store, &TKPField::SetStore)));
        v.push_back(Tmpl(F::Bool("ShowZero", &TKPField::ShowZero, &TKPField::SetShowZero)));
        v.push_back(Tmpl(F::Int("Maxlength", &TKPField::Maxlength, &TKPField::SetMaxlength)));
        v.push_back(Tmpl(
            F::Int("ActiveMinWidth", &TKPField::ActiveMinWidth, &TKPField::SetActiveMinWidth)));
        v.push_back(Tmpl(F::Int("HelpContext", &TKPField::HelpContext, &TKPField::SetHelpContext)));
        v.push_back(F::Str("Hint", &TKPField::Hint, &TKPField::SetHint));
        v.push_back(F::Str("Data", &TKPField::Data, &TKPField::SetData));
        v.push_back(F::Str("ComboItems", &TKPField::ComboItems, &TKPField::SetComboItems));
        v.push_back(Tmpl(F::Int("CheckIndex", &TKPField::CheckIndex, &TKPField::SetCheckIndex)));
        // This row is TKPField's own LineSpacing, though TKPText has a row of the same name.
        v.push_back(Tmpl(F::Int("LineSpacing", &TKPField::LineSpacing, &TKPField::SetLineSpacing)));
        v.push_back(F::Str("DisplayFormat", &TKPField::DisplayFormat, &TKPField::SetDisplayFormat));
        v.push_back(F::Str("EditMask", &TKPField::EditMask, &TKPField::SetEditMask));
        v.push_back(Tmpl(F::Bool("Wordwrap", &TKPField::Wordwrap, &TKPField::SetWordwrap)));
        v.push_back(F::Str("Expression", &TKPField::Expression, &TKPField::SetExpression));
        v.push_back(AutosizeRow());
        v.push_back(AlignmentRow());
        AddBounds(v);
        v.push_back(VisibleRow());
        AddPen(v, true);
        AddFont(v);
        v.push_back(PrintsRow());
        return v;
    }();
    return props;
}

} // namespace pressel
