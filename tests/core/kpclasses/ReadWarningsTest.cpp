// What the form reader skips is still skipped, and now also listed with the line of the
// text form it came from.
#include "korvanstream/MemoryStream.h"
#include "korvanstream/TextForm.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPObject.h"
#include "text/StringList.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace pressel;

namespace {

const char *const kTemplates = "  object TKPDefaultLine\r\n  end\r\n"    // 5, 6
                               "  object TKPDefaultFrame\r\n  end\r\n"   // 7, 8
                               "  object TKPDefaultLogo\r\n  end\r\n"    // 9, 10
                               "  object TKPDefaultBarCode\r\n  end\r\n" // 11, 12
                               "  object TKPDefaultButton\r\n  end\r\n"  // 13, 14
                               "  object TKPDefaultText\r\n  end\r\n"    // 15, 16
                               "  object TKPDefaultField\r\n  end\r\n";  // 17, 18

// A form written by hand, with every kind of item the reader skips.
std::string HandWritten() {
    return std::string("object TKPForm\r\n"
                       "  Bogus = 12\r\n"
                       "  PixelsPerInch = 'x'\r\n"
                       "  FormName = 'kept'\r\n") +
           kTemplates +
           "  object TKPPage\r\n"                              // 19
           "    object TNoSuchThing\r\n"                       // 20
           "      A = 1\r\n"                                   // 21
           "      object TKPText\r\n      end\r\n"             // 22, 23
           "    end\r\n"                                       // 24
           "    object TKPText\r\n"                            // 25
           "      Lfet = 5\r\n"                                // 26
           "      Text = \r\n"                                 // 27
           "        'a long text that goes on' +\r\n"          // 28
           "        'over three lines'\r\n"                    // 29
           "      Angle = kpA4\r\n"                            // 30
           "      Wordwrap = 1\r\n"                            // 31
           "      FontStyle = [fsBold, fsBlink]\r\n"           // 32
           "      PenColor = clMauve\r\n"                      // 33
           "      Left = 5000000000\r\n"                       // 34
           "      Top = 7\r\n"                                 // 35
           "      ShowName = (\r\n        1\r\n        2)\r\n" // 36-38
           "      Picture.Data = {00}\r\n"                     // 39
           "      OnCompareItems = Sorter\r\n"                 // 40
           "    end\r\n"                                       // 41
           "    object TKPLogo\r\n"                            // 42
           "      Picture = 5\r\n"                             // 43
           "      Picture.Data = {\r\n"                        // 44
           "        0754426974}\r\n"                           // 45
           "      Stretch = True\r\n"                          // 46
           "    end\r\n"                                       // 47
           "  end\r\n"
           "end\r\n";
}

// One expected warning: the line of the text form it names, and its exact message.
struct Expected {
    int line;
    const char *text;
};

// The warnings in the order the reader meets them; ExpectWarnings compares by index, so the order
// must match.
const Expected kExpected[] = {
    {2, "unknown property 'Bogus' of TKPForm, skipped"},
    {3, "value of the wrong type for property 'PixelsPerInch' of TKPForm (a whole number "
        "expected), skipped"},
    {20, "unknown class 'TNoSuchThing', skipped"},
    {26, "unknown property 'Lfet' of TKPText, skipped"},
    {30, "unknown value 'kpA4' for property 'Angle' of TKPText, skipped"},
    {31, "value of the wrong type for property 'Wordwrap' of TKPText (one of False, True "
         "expected), skipped"},
    {32, "unknown value 'fsBlink' for property 'FontStyle' of TKPText, skipped"},
    {33, "unknown value 'clMauve' for property 'PenColor' of TKPText, skipped"},
    {34, "value out of range for property 'Left' of TKPText, skipped"},
    {36, "value of the wrong type for property 'ShowName' of TKPText (a string expected), "
         "skipped"},
    {39, "unknown property 'Picture.Data' of TKPText, skipped"},
    {40, "event property 'OnCompareItems' of TKPText is not read from files, skipped"},
    {43, "value of the wrong type for property 'Picture' of TKPLogo (picture data as "
         "'Picture.Data' expected), skipped"},
    {44, "Invalid picture data in property 'Picture.Data' of TKPLogo, skipped"},
};

// The size is asserted first so that the loop never indexes past either list. With withLines false
// every Line must be 0, as for a binary stream. The message after the first check names the
// warning whose line differs.
void ExpectWarnings(const TReadWarnings &got, bool withLines) {
    ASSERT_EQ(got.size(), std::size(kExpected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].Line, withLines ? kExpected[i].line : 0) << kExpected[i].text;
        EXPECT_EQ(got[i].Text, kExpected[i].text);
    }
}

} // namespace

TEST(ReadWarnings, EverySkippedItemOfTheTextFormWithItsLine) {
    TKPEngine e;
    TReadWarnings w;
    // Passing the list makes the reader collect each skipped item instead of only skipping it.
    e.Form()->LoadFromText(HandWritten(), &w);
    ExpectWarnings(w, true);

    // The read itself is the one without a list: the same items skipped, the rest read.
    TKPEngine plain;
    plain.Form()->LoadFromText(HandWritten());
    // Equal saved text shows that collecting warnings changes nothing in what is read.
    EXPECT_EQ(e.Form()->SaveToText(), plain.Form()->SaveToText());
    TKPPage *p = e.Pages(0);
    // Only the TKPText and the TKPLogo remain; the unknown class takes its nested text with it.
    ASSERT_EQ(p->ObjectCount(), 2);
    EXPECT_EQ(e.Form()->FormName(), "kept");
    // The two quoted pieces are joined with nothing between them.
    EXPECT_EQ(p->Texts(0)->Text(), "a long text that goes onover three lines");
    EXPECT_EQ(p->Texts(0)->Top(), 7);
    // The out-of-range Left is dropped and keeps its value of 0, while Top on the next line is
    // still read.
    EXPECT_EQ(p->Texts(0)->Left(), 0);
    // Stretch is read after both bad Picture lines, so skipping does not stop the rest of the
    // object.
    EXPECT_TRUE(p->Logos(0)->Stretch());
}

TEST(ReadWarnings, BinaryStreamsListTheSameItemsWithoutLines) {
    // The same form converted to binary gives the same messages, but with no lines to report.
    TMemoryStream m(ObjectTextToBinary(HandWritten()));
    TKPEngine e;
    TReadWarnings w;
    e.Form()->LoadFromStream(m, &w);
    ExpectWarnings(w, false);
}

TEST(ReadWarnings, FormFilesPassTheListAndWhatTheProgramWritesHasNone) {
    auto dir = std::filesystem::temp_directory_path() / "pressel-read-warnings";
    std::filesystem::create_directories(dir);
    // The .kpt holds the hand-written text unchanged, and the .kpb holds the program's own save of
    // the form read from it.
    std::string kpt = (dir / "hand.kpt").string(), kpb = (dir / "hand.kpb").string();
    {
        TKPEngine e;
        e.Form()->LoadFromText(HandWritten());
        TStringList l;
        l.SetText(HandWritten());
        l.SaveToFile(kpt);
        SaveFormFile(e, kpb);
    }
    TKPEngine e;
    TReadWarnings w;
    // The load must return 0; the same fourteen items are listed from the file.
    ASSERT_EQ(LoadFormFile(e, kpt, &w), 0);
    EXPECT_EQ(w.size(), std::size(kExpected));
    // The program's own file of the same form: nothing is skipped.
    w.clear();
    ASSERT_EQ(OpenFormFile(e, kpb, nullptr, &w), 0);
    // The streamed message is evaluated only when the check fails, so w[0] is read only when the
    // list is non-empty.
    EXPECT_TRUE(w.empty()) << w[0].Text;
    for (const char *example :
         {"waybill/waybill.kpt", "invoice/invoice.kpt", "showcase/showcase.kpt"}) {
        w.clear();
        // The example forms shipped in the source tree must load without a single skipped item.
        ASSERT_EQ(LoadFormFile(e, std::string(PRESSEL_SOURCE_DIR "/examples/") + example, &w), 0);
        EXPECT_TRUE(w.empty()) << example << ": " << w[0].Line << " " << w[0].Text;
    }
    // Reached only if every assertion above passes, so a failed run leaves the directory behind.
    std::filesystem::remove_all(dir);
}
