// Round trips of what a user makes: every published property of every node comes back
// from the binary and the text form as it was written, also where a value equals a
// declared default or is empty but the template (or the fresh node) holds another.
#include "../kpconvert/MetafileWriters.h"

#include "korvanstream/MemoryStream.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPObject.h"
#include "text/StringList.h"

#include <functional>
#include <gtest/gtest.h>

using namespace pressel;

namespace {

constexpr TColor kRed = 0x0000FF, kYellow = 0x00FFFF;

// Every stored property of a and b and of their subtrees is equal.
void ExpectSameTree(TKorvanStream *a, TKorvanStream *b, const std::string &path) {
    ASSERT_EQ(a->ClassName(), b->ClassName()) << path;
    std::string here = path + "/" + a->ClassName();
    for (const TPropInfo &p : a->Props()) {
        if (p.Stored == srNever)
            continue;
        switch (p.Kind) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
            EXPECT_EQ(p.GetOrd(a), p.GetOrd(b)) << here << "." << p.Name;
            break;
        case tkFloat:
            EXPECT_EQ(p.GetFloat(a), p.GetFloat(b)) << here << "." << p.Name;
            break;
        case tkString:
        case tkLString:
            EXPECT_EQ(p.GetStr(a), p.GetStr(b)) << here << "." << p.Name;
            break;
        case tkClass:
            EXPECT_EQ(p.GetPicture(a)->EncodeData(), p.GetPicture(b)->EncodeData())
                << here << "." << p.Name;
            break;
        case tkMethod:
            break;
        }
    }
    ASSERT_EQ(a->ChildCount(), b->ChildCount()) << here;
    for (int i = 0; i < a->ChildCount(); ++i)
        ExpectSameTree(a->Child(i), b->Child(i), here + "[" + std::to_string(i) + "]");
}

std::string TextOf(TKorvanStream &n) {
    TStringList l;
    n.SaveToStrings(l);
    return l.Text();
}

// Writes the engine's form in both forms, reads each into a new engine and compares.
void ExpectRoundTrip(TKPEngine &e) {
    TMemoryStream bin;
    e.Form()->SaveToStream(bin);
    TKPEngine fromBinary;
    bin.Seek(0);
    fromBinary.Form()->LoadFromStream(bin);
    {
        SCOPED_TRACE("binary");
        ExpectSameTree(e.Form(), fromBinary.Form(), "");
    }
    TKPEngine fromText;
    TStringList lines;
    lines.SetText(TextOf(*e.Form()));
    fromText.Form()->LoadFromStrings(lines);
    {
        SCOPED_TRACE("text");
        ExpectSameTree(e.Form(), fromText.Form(), "");
    }
    // Writing again gives the same stream: nothing drifts from one save to the next.
    TMemoryStream again;
    fromBinary.Form()->SaveToStream(again);
    EXPECT_EQ(bin.Data(), again.Data());
}

struct Case {
    const char *name;
    std::function<void(TKPEngine &)> make;
    const char *line; // a line the text form must hold, or nullptr
};

const Case kCases[] = {
    {"an empty text under the template's text",
     [](TKPEngine &e) { e.Pages(0)->AddText()->SetText(""); }, "      Text = ''\r\n"},
    {"an empty text under an empty template text",
     [](TKPEngine &e) {
         e.Form()->DefaultText()->SetText("");
         e.Pages(0)->AddText();
     },
     "    Text = ''\r\n"},
    {"a text equal to the fresh text under another template text",
     [](TKPEngine &e) {
         e.Form()->DefaultText()->SetText("Name");
         e.Pages(0)->AddText()->SetText("Text");
     },
     nullptr},
    {"barcode rows at their declared defaults under another template",
     [](TKPEngine &e) {
         TKPBarCode *t = e.Form()->DefaultBarCode();
         t->SetDensity(3);
         t->SetColorBar(kRed);
         t->SetColorBK(kYellow);
         TKPBarCode *b = e.Pages(0)->AddBarCode();
         b->SetDensity(1);
         b->SetColorBar(clBlack);
         b->SetColorBK(clWhite);
     },
     "      Density = 1\r\n"},
    {"empty barcode strings and zero sizes",
     [](TKPEngine &e) {
         TKPBarCode *t = e.Form()->DefaultBarCode();
         t->SetShowName("code");
         t->SetText("42");
         TKPBarCode *b = e.Pages(0)->AddBarCode();
         b->SetShowName("");
         b->SetText("");
         b->SetBarWidthMM(0);
         b->SetHeightMM(0);
     },
     "      BarWidthMM = 0\r\n"},
    {"a barcode without text on a form with the usual template",
     [](TKPEngine &e) { e.Pages(0)->AddBarCode()->SetText(""); }, "      Text = ''\r\n"},
    {"empty field strings under a template that has them",
     [](TKPEngine &e) {
         TKPField *t = e.Form()->DefaultField();
         t->SetHint("type here");
         t->SetDisplayFormat("0.00");
         TKPField *f = e.Pages(0)->AddField();
         f->SetHint("");
         f->SetDisplayFormat("");
     },
     "      Hint = ''\r\n"},
    {"positions and flags at their defaults under a moved template",
     [](TKPEngine &e) {
         TKPFrame *t = e.Form()->DefaultFrame();
         t->SetLeft(10);
         t->SetVisible(false);
         TKPFrame *f = e.Pages(0)->AddFrame();
         f->SetLeft(0);
         f->SetVisible(true);
     },
     "      Left = 0\r\n"},
    {"a logo whose picture was cleared under a template with a picture",
     [](TKPEngine &e) {
         e.Form()->DefaultLogo()->Picture()->SetGraphic("TBitmap", pressel::testing::TinyBmp());
         e.Pages(0)->AddLogo()->Picture()->Clear();
     },
     "      Picture.Data = {00}\r\n"},
    {"the two-dimensional styles with their levels and a Chinese text",
     [](TKPEngine &e) {
         TKPPage *p = e.Pages(0);
         TKPBarCode *qr = p->AddBarCode();
         qr->SetStyle(bsQRCode);
         qr->SetDensity(4);
         qr->SetText("SF1234567890 \xD6\xD0\xCE\xC4");
         p->AddBarCode()->SetStyle(bsDataMatrix);
         TKPBarCode *pdf = p->AddBarCode();
         pdf->SetStyle(bsPDF417);
         pdf->SetDensity(0);
     },
     "      Style = bsPDF417\r\n"},
    {"an empty form name and page name",
     [](TKPEngine &e) {
         e.Form()->SetFormName("");
         e.Pages(0)->SetPageName("");
     },
     "  FormName = ''\r\n"},
};

} // namespace

TEST(RoundTrip, WhatTheUserMadeComesBack) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        TKPEngine e;
        c.make(e);
        ExpectRoundTrip(e);
        if (c.line)
            EXPECT_NE(TextOf(*e.Form()).find(c.line), std::string::npos) << TextOf(*e.Form());
    }
}

TEST(RoundTrip, ValuesReadingRestoresAnywayAreNotWritten) {
    // Objects equal to their templates, templates equal to fresh nodes: the text form
    // stays as short as before.
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    p->AddText()->SetLeft(5);
    p->AddBarCode();
    p->AddLogo();
    p->AddField();
    std::string text = TextOf(*e.Form());
    EXPECT_NE(
        text.find("    object TKPText\r\n      Text = 'Text'\r\n      Left = 5\r\n    end\r\n"),
        std::string::npos)
        << text;
    for (const char *absent : {"Density", "ColorBar", "ColorBK", "ShowName", "Text = ''",
                               "Picture.Data = {00}", "Hint", "Left = 0", "Visible"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    ExpectRoundTrip(e);
}

TEST(RoundTrip, AFileWithoutTheLineStillMeansTheTemplatesValue) {
    TKPEngine e;
    e.Form()->DefaultText()->SetText("From template");
    e.Form()->DefaultBarCode()->SetDensity(3);
    e.Pages(0)->AddText();
    e.Pages(0)->AddBarCode();
    std::string text = TextOf(*e.Form());
    // Drop the objects' own lines, as an older writer or a person would.
    for (const char *line : {"      Text = 'From template'\r\n", "      Density = 1\r\n"}) {
        size_t at = text.find(line);
        if (at != std::string::npos)
            text.erase(at, strlen(line));
    }
    TKPEngine e2;
    TStringList l;
    l.SetText(text);
    e2.Form()->LoadFromStrings(l);
    EXPECT_EQ(e2.Pages(0)->Texts(0)->Text(), "From template");
    EXPECT_EQ(dynamic_cast<TKPBarCode *>(e2.Pages(0)->Objects(1))->Density(), 3);
}

// A copy of the form within the program (the preview's copy, handing it back) shares the
// pictures' bytes instead of encoding and decoding them; the copies stay independent.
TEST(RoundTrip, AnEngineCopySharesPictureBytesAndStaysIndependent) {
    TKPEngine source;
    const std::string bmp = pressel::testing::TinyBmp();
    source.Pages(0)->Background()->SetGraphic("TBitmap", bmp);
    source.Form()->DefaultLogo()->Picture()->SetGraphic("TBitmap", bmp);
    TKPLogo *logo = source.AddPage()->AddLogo();
    logo->Picture()->SetGraphic("TBitmap", bmp);
    source.Pages(1)->AddText()->SetText("after the pictures");

    TKPEngine copy;
    copy.Assign(&source);
    ExpectSameTree(source.Form(), copy.Form(), "");
    auto *copiedLogo = dynamic_cast<TKPLogo *>(copy.Pages(1)->Child(0));
    ASSERT_NE(copiedLogo, nullptr);
    EXPECT_EQ(copy.Pages(0)->Background()->SharedData(),
              source.Pages(0)->Background()->SharedData());
    EXPECT_EQ(copiedLogo->Picture()->SharedData(), logo->Picture()->SharedData());

    copiedLogo->Picture()->Clear();
    copy.Pages(0)->Background()->SetGraphic("TBitmap", bmp + "changed");
    EXPECT_EQ(logo->Picture()->Data(), bmp);
    EXPECT_EQ(source.Pages(0)->Background()->Data(), bmp);

    // Outside a copy, streams hold the bytes themselves.
    TMemoryStream m;
    source.Form()->SaveToStream(m);
    EXPECT_NE(m.Data().find(bmp), std::string::npos);
    m.Seek(0);
    TKPEngine fromStream;
    fromStream.Form()->LoadFromStream(m);
    EXPECT_EQ(fromStream.Pages(0)->Background()->Data(), bmp);
    EXPECT_NE(fromStream.Pages(0)->Background()->SharedData(),
              source.Pages(0)->Background()->SharedData());
}

// A reader that does not know a style (as readers before the two-dimensional styles meet
// bsQRCode) skips that one value and reads the rest of the barcode; its stored bitmap
// still shows the symbol the file was saved with.
TEST(RoundTrip, AStyleTheReaderDoesNotKnowFallsBackToCode39) {
    TKPEngine e;
    TKPBarCode *b = e.Pages(0)->AddBarCode();
    b->SetStyle(bsQRCode);
    b->SetDensity(2);
    b->SetText("HELLO");
    const std::string qrBitmap = b->Picture()->EncodeData();
    ASSERT_GT(qrBitmap.size(), 100u);
    std::string text = TextOf(*e.Form());
    const size_t at = text.find("Style = bsQRCode");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 16, "Style = bsAztecX");
    TMemoryStream bin;
    e.Form()->SaveToStream(bin);
    std::string data = bin.Data();
    const size_t binAt = data.find("bsQRCode");
    ASSERT_NE(binAt, std::string::npos);
    data.replace(binAt, 8, "bsAztecX");

    TKPEngine fromText, fromBinary;
    TStringList lines;
    lines.SetText(text);
    fromText.Form()->LoadFromStrings(lines);
    TMemoryStream bin2;
    bin2.Write(data.data(), data.size());
    bin2.Seek(0);
    fromBinary.Form()->LoadFromStream(bin2);
    for (TKPEngine *read : {&fromText, &fromBinary}) {
        auto *r = dynamic_cast<TKPBarCode *>(read->Pages(0)->Objects(0));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Style(), bsCode39);
        EXPECT_EQ(r->Density(), 2);
        EXPECT_EQ(r->Text(), "HELLO");
        EXPECT_TRUE(r->Picture()->EncodeData() == qrBitmap); // the saved QR Code
    }
}
