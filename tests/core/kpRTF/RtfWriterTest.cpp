// The RTF export and the picture exports through the save dispatch: document layout,
// picture groups, the pages painted in the plain view mode, and failures that leave no
// file behind.
#include "kpRTF/RtfWriter.h"
#include "../paint/PaintFixture.h"
#include "MetafileTrace.h"
#include "base/Errors.h"
#include "canvas/Bytes.h"
#include "metafile/EmfToWmf.h"
#include "kpclasses/FormFiles.h"
#include "kpRTF/ImageExports.h"
#include "text/StringList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace pressel::test {
namespace {

namespace fs = std::filesystem;

// Reads only the digits 0-9 and A-F and skips everything else, so the CR LF line breaks vanish and
// "0A\r\nFF" gives bytes 0x0A, 0xFF. A lone final digit is dropped.
std::string Unhex(std::string_view hex) {
    std::string out;
    int half = -1;
    for (char c : hex) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0)
            continue;
        if (half < 0) {
            half = v;
        } else {
            out += char(half * 16 + v);
            half = -1;
        }
    }
    return out;
}

// Restarts one character after each hit, so overlapping hits all count: "aaa" holds "aa" twice.
size_t Count(const std::string &s, const std::string &what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

class ExportTest : public PaintTest {
protected:
    void SetUp() override {
        PaintTest::SetUp();
        // One folder per process, made empty on each run by TearDown, so tests in other processes
        // never share files.
        dir = fs::temp_directory_path() / ("pressel-export-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string File(const std::string &name) const { return (dir / name).string(); }
    // Custom paper comes first so that the width and height given are the ones the page keeps.
    static void Size(TKPPage *p, int32_t w, int32_t h) {
        p->SetPaperSize(kpCustomPaper);
        p->SetWidth(w);
        p->SetHeight(h);
    }
    fs::path dir;
};

TEST(RtfHexTest, SixtyFourBytesALineAndNoBreakAfterAPartialLine) {
    std::string bytes(130, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    std::string hex = RtfHex(bytes);
    // 130 bytes make 260 digits: two full lines of 128 digits, each ending in CR LF, then 4 digits
    // with no break after them.
    ASSERT_EQ(hex.size(), 128 + 2 + 128 + 2 + 4u);
    EXPECT_EQ(hex.substr(0, 8), "00070E15");
    EXPECT_EQ(hex.substr(128, 2), "\r\n");
    EXPECT_EQ(hex.substr(258, 2), "\r\n");
    // Bytes 128 and 129 hold 128*7 mod 256 = 0x80 and 129*7 mod 256 = 0x87.
    EXPECT_EQ(hex.substr(260), "8087");
    // Exactly 64 bytes fill one line, so the output ends in a CR LF.
    EXPECT_EQ(RtfHex(std::string(64, '\xAB')).substr(126), "AB\r\n");
    EXPECT_EQ(RtfHex(""), "");
}

TEST_F(ExportTest, PictureGroupsHoldTheMetafileAndItsWindowsFallback) {
    Size(page, 400, 200);
    Text("Total");
    std::string emf = PageMetafile(*page);
    std::string pict = RtfPicture(emf);
    std::smatch m;
    // The pattern covers the whole output. Group 1 is the enhanced metafile in hex. Group 2 is the
    // Windows metafile, whose bytes are checked below to equal the converted metafile with its
    // first 22 bytes left off.
    std::regex shape(
        R"(^\{\\\*\\shppict\{\\pict\\picscalex70\\picscaley70\\picw10583\\pich5292\\emfblip\r\n([0-9A-F\r\n]*)\}\}\r\n)"
        R"(\{\\nonshppict\{\\pict\\picscalex70\\picscaley70\\picw10583\\pich5292\\picwgoal6000\\pichgoal3000\\wmetafile8\r\n([0-9A-F\r\n]*)\}\}\r\n$)");
    ASSERT_TRUE(std::regex_match(pict, m, shape)) << pict.substr(0, 300);
    EXPECT_EQ(Unhex(m[1].str()), emf);
    EXPECT_EQ(Unhex(m[2].str()), ConvertEmfToWmf(emf).substr(22));
    // Every full line holds 128 digits.
    std::string hex = m[1].str();
    // Each full line is 128 digits plus CR LF, so the line ends fall every 130 characters.
    for (size_t at = 0; at + 130 <= hex.size(); at += 130)
        ASSERT_EQ(hex.substr(at + 128, 2), "\r\n");
}

TEST_F(ExportTest, OnePageDocument) {
    Text("One");
    ASSERT_EQ(SaveFormFile(engine, File("one.rtf")), 0);
    std::string d = ReadFileBytes(File("one.rtf"));
    EXPECT_EQ(d.rfind("{\\rtf1\\ansi\r\n{\\*\\shppict{\\pict", 0), 0u);
    EXPECT_EQ(d.substr(d.size() - 3), "}\r\n");
    EXPECT_EQ(Count(d, "\\page"), 0u);
    EXPECT_EQ(Count(d, "\\emfblip"), 1u);
    EXPECT_EQ(Count(d, "\\wmetafile8"), 1u);
    // The hex digits hold no braces, so equal counts mean the document's groups are balanced.
    EXPECT_EQ(Count(d, "{"), Count(d, "}"));
}

TEST_F(ExportTest, PagesAreSeparatedInOneGroup) {
    engine.AddPage();
    engine.AddPage();
    ASSERT_EQ(engine.PageCount(), 3);
    SaveFormFile(engine, File("three.rtf"));
    std::string d = ReadFileBytes(File("three.rtf"));
    EXPECT_EQ(Count(d, "{\\rtf1"), 1u);
    // Three pages give two separators, each between the end of one picture and the start of the
    // next.
    EXPECT_EQ(Count(d, "}}\r\n\\page\r\n{\\*\\shppict"), 2u);
    EXPECT_EQ(Count(d, "\\emfblip"), 3u);
    EXPECT_EQ(d.substr(d.size() - 7), "}}\r\n}\r\n");
}

TEST_F(ExportTest, ExportsPaintTheViewMode) {
    auto *hidden = Text("Hidden");
    hidden->SetVisible(false);
    auto *button = Add<TKPButton>(10, 60, 80, 20);
    button->SetCaption("Press");
    ASSERT_FALSE(button->Prints());
    auto *field = Add<TKPField>(10, 100, 80, 20);
    field->SetFieldName("amount");
    field->SetData("12.50");
    field->SetFontHeight(-10);
    MetafileTrace t = TraceMetafile(PageMetafile(*page));
    // The hidden text is left out, the button is painted even though Prints() is false, and the
    // field shows its data instead of its name.
    EXPECT_EQ(t.Texts, (std::vector<std::string>{"Press", "12.50"}));
    // The page colour fills the whole page first.
    ASSERT_FALSE(t.Lines.empty());
    EXPECT_EQ(t.Lines[0].rfind("rect 0,0,817,1057 ", 0), 0u) << t.Lines[0];
}

TEST_F(ExportTest, PictureFilesOfTheFirstPage) {
    Text("First");
    Size(engine.AddPage(), 100, 50);
    for (const char *ext : {".emf", ".wmf", ".bmp", ".gif"})
        ASSERT_EQ(SaveFormFile(engine, File(std::string("p") + ext)), 0) << ext;
    std::string emf = ReadFileBytes(File("p.emf"));
    EXPECT_TRUE(IsEnhancedMetafile(emf));
    // The picture files hold only the first page: the second page's 100 by 50 size shows up in
    // none of them.
    EXPECT_EQ(TEmfReader(emf).Header().rclBounds.right, 815);
    std::string wmf = ReadFileBytes(File("p.wmf"));
    EXPECT_EQ(bytes::U32(wmf, 0), 0x9AC6CDD7u);
    EXPECT_EQ(bytes::I16(wmf, 10), 816);
    std::string bmp = ReadFileBytes(File("p.bmp"));
    ASSERT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(bytes::I32(bmp, 18), 816);
    EXPECT_EQ(bytes::I32(bmp, 22), 1056);
    EXPECT_EQ(bytes::U16(bmp, 28), 24);
    std::string gif = ReadFileBytes(File("p.gif"));
    ASSERT_EQ(gif.substr(0, 3), "GIF");
    EXPECT_EQ(bytes::U16(gif, 6), 816);
    EXPECT_EQ(bytes::U16(gif, 8), 1056);
}

TEST_F(ExportTest, JpegIsRefusedBeforeAnythingIsWritten) {
    for (const char *name : {"x.jpg", "x.JPEG"}) {
        try {
            SaveFormFile(engine, File(name));
            ADD_FAILURE() << name;
        } catch (const EKPConvertError &e) {
            EXPECT_STREQ(e.what(), "JPG not enabled");
        }
        // Both spellings of the extension are refused, and no file is created.
        EXPECT_FALSE(fs::exists(File(name)));
    }
}

TEST_F(ExportTest, PageWidthZeroWritesNothingAndKeepsTheOldFile) {
    // A single page that cannot be painted fails the whole RTF before any write, so the existing
    // file keeps its bytes.
    Size(engine.AddPage(), 0, 50); // the second page cannot be painted
    WriteFileAtomic(File("old.rtf"), "old");
    for (const char *name : {"old.rtf", "new.rtf"}) {
        try {
            SaveFormFile(engine, File(name));
            ADD_FAILURE() << name;
        } catch (const EKPError &e) {
            EXPECT_STREQ(e.what(), "Page width is zero");
        }
    }
    EXPECT_EQ(ReadFileBytes(File("old.rtf")), "old");
    EXPECT_FALSE(fs::exists(File("new.rtf")));
    Size(page, 0, 50);
    for (const char *ext : {".emf", ".wmf", ".bmp", ".gif"}) {
        // Each picture export paints the first page, which now has zero width.
        EXPECT_THROW(SaveFormFile(engine, File(std::string("z") + ext)), EKPError) << ext;
        EXPECT_FALSE(fs::exists(File(std::string("z") + ext))) << ext;
    }
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "old.rtf"); // no temporaries
}

TEST_F(ExportTest, UnwritableTargetFailsWithoutLeftovers) {
    for (const char *ext : {".rtf", ".emf", ".wmf", ".bmp", ".gif"}) {
        std::string name = File(std::string("missing/dir/x") + ext);
        try {
            SaveFormFile(engine, name);
            ADD_FAILURE() << ext;
        } catch (const std::exception &e) {
            // The message names the full path and then the system's reason.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file " + name + ": No such file or directory")
                << ext;
        }
    }
    // Nothing, not even a temporary file, is left behind for any of the five formats.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ExportTest, UnreadablePictureIsLeftOutOfTheExport) {
    auto *logo = Add<TKPLogo>(10, 10, 50, 50);
    logo->Picture()->SetGraphic(kGraphicBitmap, "BM-not-really-a-bitmap");
    page->Background()->SetGraphic(kGraphicBitmap, "BMbroken");
    // A bitmap that cannot be read is dropped and the save still succeeds.
    ASSERT_EQ(SaveFormFile(engine, File("broken.rtf")), 0);
    MetafileTrace t = TraceMetafile(PageMetafile(*page));
    EXPECT_TRUE(LinesOf(t, "dib").empty());
    logo->Picture()->SetGraphic(kGraphicBitmap, MakeBmp(4, 3));
    t = TraceMetafile(PageMetafile(*page));
    // Once the bitmap can be read, exactly one dib line appears, at the logo's corner, with its 4
    // by 3 pixels drawn 4 by 3.
    EXPECT_EQ(LinesOf(t, "dib"), std::vector<std::string>{"dib 10,10 4x3 from 4x3 bits 1"});
}

} // namespace
} // namespace pressel::test
