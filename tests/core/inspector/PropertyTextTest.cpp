// Value texts of the inspector's rows and edited texts read back, per property type.
#include "base/Errors.h"
#include "inspector/PropertyText.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPObject.h"

#include <gtest/gtest.h>

namespace pressel {
namespace {

// Looks a property up by exact name, recording a failure when FindProp finds none.
const TPropInfo &Prop(const TPersistent &o, const char *name) {
    const TPropInfo *p = o.FindProp(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
}

// Expected row texts: a colour with a name shows that name and any other colour shows "$" with
// eight hex digits. Enumerations show their value's name, and sets and class properties the type
// name in parentheses. Charset 134 shows as its constant, and floats in the shortest form, 0.3 for
// the float 0.3f.
TEST(PropertyText, RowTextsOfEachKind) {
    TKPEngine e;
    TKPText *t = e.Pages(0)->AddText();
    t->SetLeft(42);
    t->SetFontColor(0x0000FF);
    t->SetBrushColor(0x123456);
    t->SetAlignment(kpCentered);
    t->SetText("ab(c");
    t->SetFontCharset(134);
    TKPBarCode *b = e.Pages(0)->AddBarCode();
    b->SetBarWidthMM(0.3f);
    b->SetHeightMM(12.5);
    struct Case {
        const TPersistent *Object;
        const char *Prop;
        const char *Text;
    } cases[] = {
        {t, "Left", "42"},
        {t, "FontColor", "clRed"},
        {t, "BrushColor", "$00123456"},
        {t, "Alignment", "kpCentered"},
        {t, "Autosize", "True"},
        {t, "Text", "ab(c"},
        {t, "FontStyle", "(TFontStyles)"},
        {t, "FontCharset", "GB2312_CHARSET"},
        {b, "Picture", "(TPicture)"},
        {b, "BarWidthMM", "0.3"},
        {b, "HeightMM", "12.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PropValueText(c.Object, Prop(*c.Object, c.Prop)), c.Text) << c.Prop;
    // Type names come from the property's declared type, so FontColor reads TColor rather than
    // Integer.
    EXPECT_EQ(PropTypeName(Prop(*t, "FontColor")), "TColor");
    EXPECT_EQ(PropTypeName(Prop(*t, "Text")), "String");
    EXPECT_EQ(PropTypeName(Prop(*t, "Left")), "Integer");
}

// Colour names match in any letter case, and decimal, "$" hex and "0x" hex are accepted.
// 0x80000005, above INT32_MAX, is expected to give that bit pattern as a negative int32. Every
// refused text, including nine hex digits, which exceed 32 bits, is expected to raise the integer
// message.
TEST(PropertyText, ColorsByNameOrNumber) {
    EXPECT_EQ(TextToColor("clBlue"), 0xFF0000);
    EXPECT_EQ(TextToColor("CLBLUE"), 0xFF0000);
    EXPECT_EQ(TextToColor("255"), 255);
    EXPECT_EQ(TextToColor("$00FF00"), 0x00FF00);
    EXPECT_EQ(TextToColor("0x80000005"), int32_t(0x80000005));
    EXPECT_EQ(ColorToText(int32_t(0x8000000F)), "clBtnFace");
    EXPECT_EQ(ColorToText(0x1FFFFFFF), "clNone");
    for (const char *bad : {"clPink", "", "12z", "$123456789"}) {
        try {
            TextToColor(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

// Bits follow the members' order: bit 0 is fsBold and bit 2 fsUnderline, so 0b0101 = 5. Names are
// read in any letter case, with spaces after commas.
TEST(PropertyText, SetNames) {
    const TTypeInfo &fs = types::FontStyles;
    EXPECT_EQ(SetToText(fs, 0), "[]");
    EXPECT_EQ(SetToText(fs, 0b0101), "[fsBold,fsUnderline]");
    EXPECT_EQ(TextToSet(fs, "[fsBold, FSUNDERLINE]"), 0b0101);
    EXPECT_EQ(TextToSet(fs, "[]"), 0);
    EXPECT_THROW(TextToSet(fs, "[fsBig]"), EConvertError);
}

// Choices come in value order, so a value indexes its own name, as styles[bsUPCE] shows. Of the 13
// barcode styles, the last three, from bsQRCode on, are two-dimensional.
TEST(PropertyText, EnumerationChoicesLowestFirst) {
    TKPEngine e;
    TKPText *t = e.Pages(0)->AddText();
    EXPECT_EQ(EnumChoices(Prop(*t, "Autosize")), (std::vector<std::string>{"False", "True"}));
    EXPECT_EQ(EnumChoices(Prop(*t, "Alignment")),
              (std::vector<std::string>{"kpLeft", "kpRight", "kpCentered", "kpJustified"}));
    EXPECT_TRUE(EnumChoices(Prop(*t, "Left")).empty());
    // The barcode styles: the linear ones, then the two-dimensional ones.
    TKPBarCode *b = e.Pages(0)->AddBarCode();
    const std::vector<std::string> styles = EnumChoices(Prop(*b, "Style"));
    ASSERT_EQ(styles.size(), 13u);
    EXPECT_EQ(styles[bsUPCE], "bsUPCE");
    EXPECT_EQ(std::vector<std::string>(styles.begin() + bsQRCode, styles.end()),
              (std::vector<std::string>{"bsQRCode", "bsDataMatrix", "bsPDF417"}));
}

// Integers are expected to be trimmed (" -12 " gives -12) and may be "$" hex ("$10" gives 16).
// Strings keep their spaces. A comma is accepted as the decimal mark, and enumeration and Boolean
// names match in any letter case.
TEST(PropertyText, ParsedTextsSetTheProperty) {
    TKPEngine e;
    TKPText *t = e.Pages(0)->AddText();
    TKPBarCode *b = e.Pages(0)->AddBarCode();
    auto set = [](TPersistent *o, const char *name, const std::string &text) {
        SetPropValue(o, Prop(*o, name), ParsePropValue(Prop(*o, name), text));
    };
    set(t, "Left", " -12 ");
    EXPECT_EQ(t->Left(), -12);
    set(t, "Top", "$10");
    EXPECT_EQ(t->Top(), 16);
    set(t, "FontColor", "clBlue");
    EXPECT_EQ(t->FontColor(), 0xFF0000);
    set(t, "PenColor", "65280");
    EXPECT_EQ(t->PenColor(), 0x00FF00);
    set(t, "Alignment", "kpright");
    EXPECT_EQ(t->Alignment(), kpRight);
    set(t, "Visible", "false");
    EXPECT_FALSE(t->Visible());
    set(t, "FontCharset", "ANSI_CHARSET");
    EXPECT_EQ(t->FontCharset(), 0);
    set(t, "Text", " two words ");
    EXPECT_EQ(t->Text(), " two words ");
    set(b, "HeightMM", "7.25");
    EXPECT_DOUBLE_EQ(b->HeightMM(), 7.25);
    set(b, "BarWidthMM", "0,5");
    EXPECT_FLOAT_EQ(b->BarWidthMM(), 0.5f);
    set(b, "Style", "bsqrcode");
    EXPECT_EQ(b->Style(), bsQRCode);
    // Switching the style to a QR code is expected to make the object square.
    EXPECT_EQ(b->Width(), b->Height()); // the bitmap is the square symbol
}

// Integer texts, out-of-range integers and unknown colours share the integer message, while
// charsets have their own 0 to 255 range. Unknown enumeration and Boolean names give "Invalid
// property value", as does any text for a set, even a valid one. Floats that overflow, 1e999 for a
// double and 1e300 for the single-precision BarWidthMM, are refused, and so is "nan".
TEST(PropertyText, TextsThatDoNotFitRaiseTheMessage) {
    TKPEngine e;
    TKPText *t = e.Pages(0)->AddText();
    TKPBarCode *b = e.Pages(0)->AddBarCode();
    struct Case {
        const TPersistent *Object;
        const char *Prop;
        const char *Text;
        const char *Message;
    } cases[] = {
        {t, "Left", "1x", "'1x' is not a valid integer value"},
        {t, "Left", "", "'' is not a valid integer value"},
        {t, "Width", "99999999999", "'99999999999' is not a valid integer value"},
        {t, "FontCharset", "300", "Value must be between 0 and 255"},
        {t, "FontColor", "clPink", "'clPink' is not a valid integer value"},
        {t, "Alignment", "kpMiddle", "Invalid property value"},
        {t, "Visible", "yes", "Invalid property value"},
        {b, "HeightMM", "1e999", "'1e999' is not a valid floating point value"},
        {b, "BarWidthMM", "1e300", "'1e300' is not a valid floating point value"},
        {b, "HeightMM", "nan", "'nan' is not a valid floating point value"},
        {t, "FontStyle", "[fsBold]", "Invalid property value"},
    };
    for (const Case &c : cases) {
        try {
            ParsePropValue(Prop(*c.Object, c.Prop), c.Text);
            ADD_FAILURE() << c.Prop << " " << c.Text;
        } catch (const EConvertError &err) {
            EXPECT_EQ(std::string(err.what()), c.Message) << c.Prop;
        }
    }
}

} // namespace
} // namespace pressel
