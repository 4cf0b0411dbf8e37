/*
 * Tests how a form is saved and loaded in its text form (nested object/end blocks with CRLF line
 * ends) and its binary stream form, which starts with a four-byte signature. The text tests depend
 * on one rule: an object writes only the properties that differ from its template, the TKPDefault*
 * children that open every form. Loading therefore needs those templates to be present before the
 * pages. Further tests cover field data files, and file saving and loading chosen by file
 * extension, with password prompts and atomic replacement. Several tests select code page 936 to
 * exercise double-byte text.
 */
#include "korvanstream/MemoryStream.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include "base/Errors.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace pressel;

namespace {
// Renders any node's text form through SaveToStrings, so tests can compare whole strings or search
// for fragments.
std::string Text(TKorvanStream &n) {
    TStringList l;
    n.SaveToStrings(l);
    return l.Text();
}
} // namespace

TEST(FormText, NewFormWritesExactlyTheNonDefaultProperties) {
    TKPEngine e;
    std::string t = Text(*e.Form());
    const char *head = "object TKPForm\r\n"
                       "  FormName = 'Untitled Form'\r\n"
                       "  PixelsPerInch = 96\r\n"
                       "  ActiveColor = 8454143\r\n"
                       "  ActivePenColor = clBlack\r\n"
                       "  ActivePenStyle = psClear\r\n"
                       "  ActivePenWidth = 1\r\n"
                       "  ActiveBrushColor = 8454143\r\n"
                       "  ActiveBrushStyle = bsSolid\r\n"
                       "  ActiveCheckboxBorder = True\r\n"
                       "  object TKPDefaultLine\r\n";
    // Only the head is compared exactly: the form's own non-default properties, then the first
    // template.
    EXPECT_EQ(t.substr(0, strlen(head)), head);
    EXPECT_NE(t.find("  object TKPPage\r\n"
                     "    PageName = 'Page 1'\r\n"
                     "    PrinterOffsetX = 0\r\n"
                     "    PrinterOffsetY = 0\r\n"
                     "  end\r\n"
                     "end\r\n"),
              std::string::npos)
        << t;
}

TEST(FormText, ObjectsWriteOnlyWhatDiffersFromTheirTemplate) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    p->AddText();
    TKPField *f = p->AddField();
    EXPECT_EQ(f->FieldName(), "Field1");
    EXPECT_EQ(f->TabOrder(), 0);
    std::string t = Text(*e.Form());
    EXPECT_NE(t.find("    object TKPText\r\n      Text = 'Text'\r\n    end\r\n"), std::string::npos)
        << t;
    EXPECT_NE(t.find("    object TKPField\r\n      FieldName = 'Field1'\r\n      TabOrder = 0\r\n"
                     "    end\r\n"),
              std::string::npos)
        << t;

    // The binary record of the field, byte for byte.
    TMemoryStream m;
    f->SaveToStream(m);
    const unsigned char want[] = {0x08, 'T', 'K', 'P', 'F',  'i',  'e',  'l', 'd', 0x00, 0x09,
                                  'F',  'i', 'e', 'l', 'd',  'N',  'a',  'm', 'e', 0x06, 0x06,
                                  'F',  'i', 'e', 'l', 'd',  '1',  0x08, 'T', 'a', 'b',  'O',
                                  'r',  'd', 'e', 'r', 0x02, 0x00, 0x00, 0x00};
    // SaveToStream puts four bytes before the record. The comparison skips them and checks the
    // rest against want.
    ASSERT_EQ(m.Size(), 4 + sizeof want);
    EXPECT_EQ(m.Data().substr(4), std::string(reinterpret_cast<const char *>(want), sizeof want));
}

TEST(FormText, TemplateChangesReachObjectsThatMatchedThem) {
    TKPEngine e;
    TKPFrame *fr = e.Pages(0)->AddFrame();
    fr->SetLeft(10);
    std::string t0 = Text(*e.Form());
    // Left differs from the frame template and is written. PenColor matches the template and is
    // not.
    EXPECT_EQ(t0.find("      PenColor"), std::string::npos);

    // Give the saved form's default frame another pen colour and reload it.
    size_t at = t0.find("  object TKPDefaultFrame\r\n");
    ASSERT_NE(at, std::string::npos);
    size_t pen = t0.find("    PenColor = clBlack", at);
    // The frame never stored PenColor, so after the edit it takes the new template colour when
    // loaded. clRed loads as 0x0000FF.
    t0.replace(pen, strlen("    PenColor = clBlack"), "    PenColor = clRed");
    TKPEngine e3;
    TStringList l;
    l.SetText(t0);
    e3.Form()->LoadFromStrings(l);
    EXPECT_EQ(e3.Pages(0)->Frames(0)->PenColor(), 0x0000FF);
    EXPECT_EQ(e3.Pages(0)->Frames(0)->Left(), 10);

    // With WriteInFull every template-relative property is written.
    fr->SetWriteInFull(true);
    // WriteInFull writes every template-relative property, whether or not it matches the template.
    std::string t = Text(*fr);
    for (const char *name : {"FrameType", "Corner", "PenColor", "PenStyle", "PenWidth",
                             "BrushColor", "BrushStyle", "Width", "Height"})
        EXPECT_NE(t.find(std::string("  ") + name + " = "), std::string::npos) << name;
}

// Text loaded into a second engine must save the same binary bytes and the same text again. The
// form covers custom paper, a long text with an apostrophe, a double-byte character and CRLF, a
// rotated bold underlined font, a line whose X1 exceeds X2, a barcode, a check box and a landscape
// page.
TEST(FormText, RoundTripsEveryKindThroughBothForms) {
    CodePage::SetSystem("936");
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    p->SetPaperSize(kpCustomPaper);
    p->SetWidth(600);
    p->SetHeight(400);
    p->SetPrinterStretch(true);
    TKPText *t = p->AddText();
    // At 130 characters the string is longer than one 64-character piece, so splitting and
    // escaping are both exercised.
    t->SetText(std::string(130, 'x') + "'\xD6\xD0\r\n");
    t->SetAngle(90);
    t->SetFontStyle(1 << fsBold | 1 << fsUnderline);
    t->SetFontCharset(134);
    TKPLine *l = p->AddLine();
    l->SetX1(100);
    l->SetX2(0);
    TKPBarCode *b = p->AddBarCode();
    b->SetStyle(bsEAN13);
    b->SetText("690123456789");
    TKPField *f = p->AddField();
    f->SetFormat(kpCheckbox);
    f->SetData("1");
    e.AddPage()->SetOrientation(kpLandscape);

    TMemoryStream bin;
    e.Form()->SaveToStream(bin);
    std::string text = Text(*e.Form());

    TKPEngine e2;
    TStringList lines;
    lines.SetText(text);
    e2.Form()->LoadFromStrings(lines);
    TMemoryStream bin2;
    e2.Form()->SaveToStream(bin2);
    EXPECT_EQ(bin.Data(), bin2.Data());
    EXPECT_EQ(Text(*e2.Form()), text);
    TKPPage *p2 = e2.Pages(0);
    EXPECT_EQ(p2->Width(), 600);
    EXPECT_TRUE(p2->PrinterStretch());
    EXPECT_EQ(p2->Texts(0)->Text(), t->Text());
    EXPECT_EQ(p2->Lines(0)->X1(), 100);
    // The second page is letter paper turned to landscape, so its width is the letter height of
    // 1056 pixels.
    EXPECT_EQ(e2.Pages(1)->Width(), 1056);
    // Setting an added barcode's text leaves the template's text alone.
    EXPECT_EQ(e2.Form()->DefaultBarCode()->Text(), "1234567890");
}

TEST(FormText, LongStringsAreCutAt64CharactersNeverInsideADoubleByteCharacter) {
    CodePage::SetSystem("936");
    TKPEngine e;
    TKPText *t = e.Pages(0)->AddText();
    t->SetText(std::string(130, 'a'));
    std::string s = Text(*t);
    // 130 characters split into pieces of 64, 64 and 2, joined with " +" on indented lines.
    EXPECT_NE(s.find("  Text = \r\n    '" + std::string(64, 'a') + "' +\r\n    '" +
                     std::string(64, 'a') + "' +\r\n    'aa'\r\n"),
              std::string::npos)
        << s;
    // 63 single bytes then a double-byte character: the cut moves back before it.
    std::string mixed = std::string(63, 'a') + "\xD6\xD0" + std::string(10, 'b');
    t->SetText(mixed);
    s = Text(*t);
    // A cut after 64 bytes would split the two-byte character, so the first piece stops after 63
    // bytes.
    EXPECT_NE(s.find("'" + std::string(63, 'a') + "' +\r\n    '\xD6\xD0"), std::string::npos) << s;
    TStringList l;
    l.SetText(s);
    TKPText t2;
    t2.LoadFromStrings(l);
    // Loading joins the pieces back into the exact original bytes.
    EXPECT_EQ(t2.Text(), mixed);
}

TEST(FormText, FloatsAndApostrophes) {
    TKPEngine e;
    TKPBarCode *b = e.Pages(0)->AddBarCode();
    TKPText *t = e.Pages(0)->AddText();
    t->SetText("it's");
    std::string s = Text(*e.Form());
    // BarWidthMM holds 0.2 as a float, and it is written at double precision, so the text shows
    // the float's binary expansion. The whole value 20 prints with no decimals.
    EXPECT_NE(s.find("BarWidthMM = 0.200000002980232\r\n"), std::string::npos);
    EXPECT_NE(s.find("HeightMM = 20\r\n"), std::string::npos);
    // In the form text an apostrophe is written as #39 between quoted runs. Field data, tested
    // further down, doubles it instead.
    EXPECT_NE(s.find("Text = 'it'#39's'\r\n"), std::string::npos);
    (void)b;
}

TEST(FormText, ErrorsCarryTheLineNumber) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"object TKPForm\r\n  FormName = 'abc\r\nend\r\n", "Invalid string constant on line 2"},
        {"object TKPForm\r\n  FormName = ?\r\nend\r\n", "Invalid property value on line 2"},
        {"object TKPForm\r\n  X = {0G}\r\nend\r\n", "Invalid binary value on line 2"},
        {"object TKPForm\r\n\r\n  = 5\r\nend\r\n", "Identifier expected on line 3"},
        {"garbage", "Identifier expected on line 1"},
    };
    for (const auto &c : cases) {
        TKPForm f;
        TStringList l;
        l.SetText(c.text);
        try {
            f.LoadFromStrings(l);
            ADD_FAILURE() << c.text;
        } catch (const EKorvanError &err) {
            EXPECT_STREQ(err.what(), c.message);
        }
    }
}

// LoadFormFile accepts UTF-8 with or without a byte-order mark and converts it to the system code
// page. Both files must then render to exactly the text of the code-page original.
TEST(FormText, AFormSavedAsUtf8ReadsAsTheSameForm) {
    CodePage::SetSystem("936");
    const std::string dir = ::testing::TempDir();
    TKPEngine gbk, utf8, bom;
    LoadFormFile(gbk, PRESSEL_SOURCE_DIR "/examples/waybill/waybill.kpt");
    const std::string text = Text(*gbk.Form());
    const std::string asUtf8 = CodePage("GBK").ToUtf8(text);
    // This confirms that the conversion really changed bytes, so the equality checks below are not
    // trivially true.
    ASSERT_NE(asUtf8, text); // the form holds Chinese texts
    WriteFileAtomic(dir + "utf8.kpt", asUtf8);
    WriteFileAtomic(dir + "bom.kpt", "\xEF\xBB\xBF" + asUtf8);
    LoadFormFile(utf8, dir + "utf8.kpt");
    LoadFormFile(bom, dir + "bom.kpt");
    EXPECT_EQ(Text(*utf8.Form()), text);
    EXPECT_EQ(Text(*bom.Form()), text);
    // A character the document code page lacks is named with its line, never replaced.
    WriteFileAtomic(dir + "ext.kpt",
                    "object TKPForm\r\n  FormName = '\xF0\xA0\x80\x80'\r\nend\r\n");
    TKPEngine ext;
    try {
        LoadFormFile(ext, dir + "ext.kpt");
        ADD_FAILURE() << "read";
    } catch (const EFileError &e) {
        EXPECT_NE(std::string(e.what()).find("ext.kpt:2: the character"), std::string::npos)
            << e.what();
    }
}

// Every prefix of a valid stream, from empty up to one byte short, must throw EStreamError rather
// than read past the end.
TEST(FormBinary, MalformedStreamsGiveStreamErrors) {
    TKPEngine e;
    e.Pages(0)->AddText();
    TMemoryStream m;
    e.Form()->SaveToStream(m);
    // Every truncation fails cleanly with a stream error.
    for (size_t n = 0; n < m.Size(); ++n) {
        TKPForm f;
        TMemoryStream cut(m.Data().substr(0, n));
        EXPECT_THROW(f.LoadFromStream(cut), EStreamError) << n;
    }
    TKPForm f;
    // Only the four-byte signature is changed. The message shows that this case is told apart from
    // truncation.
    TMemoryStream bad(std::string("XPF0") + m.Data().substr(4));
    try {
        f.LoadFromStream(bad);
        FAIL();
    } catch (const EStreamError &err) {
        EXPECT_STREQ(err.what(), "Invalid stream format");
    }
    // Deep nesting is refused, not recursed into.
    std::string deep = "TPF0";
    for (int i = 0; i < 5000; ++i)
        deep += std::string("\x07TKPPage\x00\x00", 10);
    TMemoryStream dm(deep);
    EXPECT_THROW(f.LoadFromStream(dm), EStreamError);
}

// Unknown properties (Bogus) and values of the wrong kind (PixelsPerInch = 'x', Angle = kpA4) are
// skipped, and defaults stay in place. An unknown class is skipped together with its children, so
// the TKPText nested in TNoSuchThing is not added and the page holds one object.
TEST(FormBinary, UnknownPropertiesClassesAndUnfitValuesAreSkipped) {
    const char *text =
        "object TKPForm\r\n"
        "  Bogus = 12\r\n"
        "  PixelsPerInch = 'x'\r\n"
        "  FormName = 'kept'\r\n"
        "  object TKPDefaultLine\r\n  end\r\n"
        "  object TKPDefaultFrame\r\n  end\r\n"
        "  object TKPDefaultLogo\r\n  end\r\n"
        "  object TKPDefaultBarCode\r\n  end\r\n"
        "  object TKPDefaultButton\r\n  end\r\n"
        "  object TKPDefaultText\r\n  end\r\n"
        "  object TKPDefaultField\r\n  end\r\n"
        "  object TKPPage\r\n"
        "    object TNoSuchThing\r\n      A = 1\r\n      object TKPText\r\n      end\r\n    end\r\n"
        "    object TKPText\r\n      Text = 'ok'\r\n      Angle = kpA4\r\n    end\r\n"
        "  end\r\n"
        "end\r\n";
    TKPEngine e;
    TStringList l;
    l.SetText(text);
    e.Form()->LoadFromStrings(l);
    EXPECT_EQ(e.Form()->FormName(), "kept");
    EXPECT_EQ(e.Form()->PixelsPerInch(), 96);
    ASSERT_EQ(e.Pages(0)->ObjectCount(), 1);
    EXPECT_EQ(e.Pages(0)->Texts(0)->Text(), "ok");
}

// Creating the text looks up the TKPDefaultText template by index 0. With no templates that lookup
// fails, and the message shows the class and index.
TEST(FormBinary, AFormWithoutTemplatesCannotBeRead) {
    TKPEngine e;
    TStringList l;
    l.SetText(
        "object TKPForm\r\n  object TKPPage\r\n    object TKPText\r\n    end\r\n  end\r\nend\r\n");
    try {
        e.Form()->LoadFromStrings(l);
        FAIL();
    } catch (const EKorvanError &err) {
        EXPECT_STREQ(err.what(), "Index out of bounds: .TKPDefaultText (0)");
    }
}

// Field values are quoted, with apostrophes doubled and each line break written as #13#10, so a
// lone LF is also encoded as CRLF.
TEST(FieldData, EncodesAndDecodesValues) {
    struct Case {
        std::string data, encoded;
    } cases[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"a\r\nb", "'a'#13#10'b'"},
        {"a\nb", "'a'#13#10'b'"},
        {"a\r\n\r\nb", "'a'#13#10#13#10'b'"},
        {"it's", "'it''s'"},
        {"\r\nx\r\n", "''#13#10'x'#13#10''"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeFieldValue(c.data), c.encoded);
        std::string back = c.data;
        // Builds the expected decoding by inserting a CR before each LF not already preceded by
        // one. Stepping by 2 moves past the pair.
        for (size_t i = 0; (i = back.find('\n', i)) != std::string::npos; i += 2)
            if (i == 0 || back[i - 1] != '\r')
                back.insert(i, "\r");
        EXPECT_EQ(DecodeFieldValue(c.encoded), back) << c.encoded;
    }
    // Unquoted text comes back as it is. After a closing quote, text that is not a #code or a
    // further quoted run ends decoding.
    EXPECT_EQ(DecodeFieldValue("plain"), "plain");
    EXPECT_EQ(DecodeFieldValue("'ab'cd"), "ab");
}

// LoadFieldData matches names without regard to case and decodes the values. f3 is not in the
// input and does not store data, so it ends up empty.
TEST(FieldData, LoadAndSaveByNameIgnoringCase) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    TKPField *f1 = p->AddField();
    TKPField *f2 = p->AddField();
    TKPField *f3 = p->AddField();
    f3->SetStore(false);
    TStringList in;
    in.SetText("FIELD1='a'#13#10'b'\r\nField2=plain\r\n");
    f3->SetData("gone");
    e.LoadFieldData(in);
    EXPECT_EQ(f1->Data(), "a\r\nb");
    EXPECT_EQ(f2->Data(), "plain");
    EXPECT_EQ(f3->Data(), "");
    TStringList out;
    e.SaveFieldData(out);
    // Only two lines are saved, because f3 has Store off.
    ASSERT_EQ(out.Count(), 2);
    EXPECT_EQ(out.Lines[0], "Field1='a'#13#10'b'");
    e.ClearData();
    e.SetStoreAllFields(true);
    e.SaveFieldData(out);
    // SaveFieldData replaces the list's contents rather than appending. With StoreAllFields, every
    // field is written, empty ones as ''.
    EXPECT_EQ(out.Text(), "Field1=''\r\nField2=''\r\nField3=''\r\n");
}

namespace {
// mkdtemp fills in the Xs in place and returns tmpl. The result becomes a std::string before tmpl
// goes out of scope.
std::string TempDir() {
    char tmpl[] = "/tmp/pressel-test-XXXXXX";
    return mkdtemp(tmpl);
}
} // namespace

TEST(FormFiles, DispatchByExtensionAndPassword) {
    std::string dir = TempDir();
    TKPEngine e;
    e.Pages(0)->AddField()->SetData("x");
    e.Form()->SetPassword("Pw");
    // The extension is matched without regard to case, so ".KPT" picks the text format.
    ASSERT_EQ(SaveFormFile(e, dir + "/f.KPT"), 0);
    ASSERT_EQ(SaveFormFile(e, dir + "/f.kpb"), 0);

    TKPEngine r;
    EXPECT_EQ(LoadFormFile(r, dir + "/f.KPT"), 0); // no prompt when just loading
    EXPECT_EQ(r.Fields(0)->Data(), "x");
    auto answer = [](std::string given, bool ok) {
        return [given, ok](const std::string &title, const std::string &prompt, std::string &t) {
            EXPECT_EQ(title, "Form Password");
            EXPECT_EQ(prompt, "Enter password to edit...");
            t = given;
            return ok;
        };
    };
    // OpenFormFile asks through the callback with a fixed title and prompt. The comparison ignores
    // case, so "pW" opens a form saved with "Pw".
    EXPECT_EQ(OpenFormFile(r, dir + "/f.kpb", answer("pW", true)), 0);
    EXPECT_EQ(r.FieldCount(), 1);
    // Both a wrong answer and a cancelled prompt throw EKPError and leave the engine reset to a
    // new form with one empty page.
    for (auto prompt : {answer("wrong", true), answer("Pw", false)}) {
        try {
            OpenFormFile(r, dir + "/f.kpb", prompt);
            FAIL();
        } catch (const EKPError &err) {
            EXPECT_STREQ(err.what(), "Incorrect password to edit the form");
        }
        EXPECT_EQ(r.FieldCount(), 0); // a new empty form
        EXPECT_EQ(r.PageCount(), 1);
    }
    // An unknown extension returns -1. Extensions it knows but cannot convert throw
    // EKPConvertError on load and on save.
    EXPECT_EQ(LoadFormFile(r, dir + "/f.unknown"), -1);
    EXPECT_THROW(LoadFormFile(r, dir + "/f.xml"), EKPConvertError);
    EXPECT_THROW(SaveFormFile(r, dir + "/f.jpeg"), EKPConvertError);
    // A data file loaded through the dispatch meets a fresh form: nothing to fill.
    ASSERT_EQ(SaveFormFile(e, dir + "/d.kpd"), 0);
    EXPECT_EQ(LoadFormFile(r, dir + "/d.kpd"), 0);
    EXPECT_EQ(r.FieldCount(), 0);
    std::system(("rm -rf " + dir).c_str());
}

// SaveFormFile writes a temporary file and renames it over the target. When the rename or the
// write fails, it throws EFileError and removes the temporary.
TEST(FormFiles, AFailedSaveKeepsTheOldFile) {
    std::string dir = TempDir();
    TKPEngine e;
    ASSERT_EQ(SaveFormFile(e, dir + "/f.kpb"), 0);
    std::string before = ReadFileBytes(dir + "/f.kpb");
    // A directory in the way of the rename: the save fails, no temporary is left.
    std::system(("mkdir " + dir + "/g.kpb").c_str());
    EXPECT_THROW(SaveFormFile(e, dir + "/g.kpb"), EFileError);
    EXPECT_THROW(SaveFormFile(e, dir + "/missing/f.kpb"), EFileError);
    e.Pages(0)->AddText();
    ASSERT_EQ(SaveFormFile(e, dir + "/f.kpb"), 0);
    EXPECT_NE(ReadFileBytes(dir + "/f.kpb"), before);
    std::string listing;
    FILE *p = popen(("ls -A " + dir).c_str(), "r");
    char buf[256];
    while (fgets(buf, sizeof buf, p))
        listing += buf;
    pclose(p);
    // ls -A also lists dot files, so a leftover temporary would show up here.
    EXPECT_EQ(listing, "f.kpb\ng.kpb\n");
    std::system(("rm -rf " + dir).c_str());
}

// Fuzzes alternately the binary and the text form, overwriting one to four random bytes. The
// generator has a fixed seed, so runs repeat. Only EKorvanError or std::runtime_error may escape.
// Any other exception or a crash fails the test.
TEST(FormBinary, CorruptedStreamsNeverCrash) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    p->AddText()->SetText("\xD6\xD0 text");
    p->AddBarCode();
    p->AddField()->SetData("d");
    p->AddLine();
    TMemoryStream m;
    e.Form()->SaveToStream(m);
    std::string text = e.Form()->SaveToText();
    uint32_t seed = 12345;
    // The comma expression advances the linear congruential state and returns it shifted right by
    // 8, dropping the low bits, whose cycles are short in such a generator.
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
    for (int i = 0; i < 3000; ++i) {
        std::string b = i % 2 ? m.Data() : text;
        int edits = 1 + rnd() % 4;
        for (int k = 0; k < edits; ++k)
            b[rnd() % b.size()] = static_cast<char>(rnd());
        TKPEngine t;
        try {
            if (i % 2) {
                TMemoryStream s(b);
                t.Form()->LoadFromStream(s);
            } else {
                t.Form()->LoadFromText(b);
            }
        } catch (const EKorvanError &) {
        } catch (const std::runtime_error &) {
        }
    }
}
