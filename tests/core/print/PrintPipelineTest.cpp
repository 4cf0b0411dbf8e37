// The print pipeline on a recording printer: ranges, per-page settings, placement on the
// sheet, jobs for printers that refuse new settings in place, and failures.
#include "../paint/FakeCanvas.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Print.h"

#include <gtest/gtest.h>

#include <memory>

namespace pressel::test {
namespace {

// A printer that logs what the pipeline asks of it.
class FakePrinter : public TPrinterBackend {
public:
    // Each backend call appends one entry in call order, so a test can compare the whole order of
    // calls with one joined string.
    std::vector<std::string> Log;
    // Every device mode passed to SetDeviceMode is kept in order, one per printed page, so tests
    // can check each page's fields.
    std::vector<TPrinterDeviceMode> Modes;
    bool DeviceMode = true;
    // Calls counts from 1, so a value of 2 lets the first call succeed and fails the second and
    // every later one.
    int DeviceModeFailsAt = -1; // HasDeviceMode answers false from this call on
    // The refusal applies only while a document is open; ResetContext before BeginDoc always
    // succeeds.
    bool ResetAccepted = true;
    // Makes EndDoc throw, but only after it has closed the page and cleared the printing state.
    bool SpoolerFails = false;
    // ReadGeometry reports the resolution for both axes and the printable area's offset from the
    // sheet corner, in device dots.
    int32_t Res = 600, OffX = 100, OffY = 50;
    // The printable area in device dots, which is the target of a stretched page.
    TSize Printable{4900, 6400};
    // The canvas of the open page, null between EndPage and NewPage and after Abort.
    std::unique_ptr<FakeCanvas> Page;
    // Closed pages in order, so its size is the number of pages that reached the printer.
    std::vector<std::unique_ptr<FakeCanvas>> Done;
    int Calls = 0;

    std::string PrinterName() const override { return "Fake Laser"; }
    bool HasDeviceMode() override {
        ++Calls;
        return DeviceMode && (DeviceModeFailsAt < 0 || Calls < DeviceModeFailsAt);
    }
    std::string FailureReason() const override { return "no such printer"; }
    void SetDeviceMode(const TPrinterDeviceMode &m) override {
        Modes.push_back(m);
        Log.push_back("Mode " + std::to_string(m.PaperSize));
    }
    bool ResetContext() override {
        Log.push_back("Reset");
        // A reset is refused only with a document open and ResetAccepted false, which is the case
        // that forces the pipeline to split the job.
        return !printing_ || ResetAccepted;
    }
    void ReadGeometry(int32_t &rx, int32_t &ry, int32_t &ox, int32_t &oy) override {
        rx = ry = Res;
        ox = OffX;
        oy = OffY;
    }
    TSize PrintableSize() override { return Printable; }
    void SetTitle(const std::string &t) override { Log.push_back("Title " + t); }
    // A second BeginDoc without an EndDoc throws, so a pipeline that starts a new job without
    // ending the last one fails here.
    void BeginDoc() override {
        if (printing_)
            throw std::runtime_error("Printing in progress");
        printing_ = true;
        Log.push_back("BeginDoc");
        Open();
    }
    // EndPage only closes the page; NewPage opens the next one, so drawing between them finds no
    // canvas.
    void EndPage() override {
        Log.push_back("EndPage");
        Close();
    }
    void NewPage() override {
        Log.push_back("NewPage");
        Open();
    }
    void EndDoc() override {
        Log.push_back("EndDoc");
        Close();
        // The result is computed before printing_ is cleared, so a failing EndDoc still leaves no
        // job open.
        bool ok = printing_ && !SpoolerFails;
        printing_ = false;
        if (!ok)
            throw std::runtime_error("the spooler refused the job");
    }
    void Abort() override {
        Log.push_back("Abort");
        // The open page is dropped without going into Done.
        Page.reset();
        printing_ = false;
    }
    bool Printing() const override { return printing_; }
    TCanvas &Canvas() override {
        if (!Page)
            throw std::runtime_error("no page");
        return *Page;
    }
    void RefreshCanvas() override { Log.push_back("Refresh"); }

    // Entries are joined with ", " to give a single comparable string.
    std::string Joined() const {
        std::string r;
        for (const auto &s : Log)
            r += (r.empty() ? "" : ", ") + s;
        return r;
    }

private:
    void Open() { Page = std::make_unique<FakeCanvas>(); }
    // Only an open page is moved, so an EndDoc right after EndPage adds no empty page.
    void Close() {
        if (Page)
            Done.push_back(std::move(Page));
    }
    bool printing_ = false;
};

class PrintPipelineTest : public ::testing::Test {
protected:
    // Resets the shared print state and the last recorded geometry so no earlier test leaks into
    // this one, then starts a one-page form whose job title shows in the log as "Title Waybills".
    void SetUp() override {
        PrintState() = TPrintState{};
        LastPrinterGeometry() = TPrinterGeometry{};
        engine.NewForm();
        engine.SetPrintJob("Waybills");
    }
    TKPPage *Page(int i) { return engine.Pages(i); }
    // Adds a 50 by 20 frame at (x, y) in form units; the placement tests count 96 units per inch.
    TKPFrame *AddFrame(TKPPage *page, int x, int y) {
        auto *f = new TKPFrame;
        page->AddChild(f);
        f->SetLeft(x);
        f->SetTop(y);
        f->SetWidth(50);
        f->SetHeight(20);
        return f;
    }
    TKPEngine engine;
    FakePrinter printer;
};

TEST_F(PrintPipelineTest, RangeRules) {
    engine.AddPage();
    engine.AddPage();
    // From and to both 0 print every page, here all three.
    PrintRange(engine, printer, 0, 0);
    EXPECT_EQ(printer.Done.size(), 3u);
    // A start after the end, an end past the third page, and a start past the third page are each
    // rejected.
    for (auto [from, to] : {std::pair{2, 1}, std::pair{1, 4}, std::pair{4, 0}}) {
        FakePrinter p;
        try {
            PrintRange(engine, p, from, to);
            ADD_FAILURE() << from << ".." << to;
        } catch (const EKPError &e) {
            EXPECT_STREQ(e.what(), "Printing page range out of bounds");
        }
        // Each range error is raised before any backend call.
        EXPECT_TRUE(p.Log.empty()) << "no job begins";
    }
    FakePrinter p;
    PrintRange(engine, p, 2, 2);
    // A single page logs no EndPage because EndDoc closes the last page itself; the mode and reset
    // come before the title and BeginDoc.
    EXPECT_EQ(p.Joined(), "Mode 1, Reset, Title Waybills, BeginDoc, EndDoc");
}

TEST_F(PrintPipelineTest, OneJobChangesPaperBetweenPages) {
    Page(0)->SetPaperSize(kpA4);
    Page(0)->SetPrinterColor(false);
    TKPPage *second = engine.AddPage();
    second->SetPaperSize(kpA5);
    second->SetOrientation(kpLandscape);
    second->SetPrinterDuplex(true);
    second->SetPrinterColor(true);
    // Print uses only the installed backend, so with none it throws before touching the fake.
    EXPECT_THROW(engine.Print(), EPrintError) << "no backend installed";
    EXPECT_TRUE(printer.Log.empty()) << "the engine prints on the installed backend only";
    {
        TScopedPrinterBackend installed(&printer);
        engine.Print();
    }
    // Between pages the next mode is set and the context reset while the job stays open, then
    // NewPage opens the page and the canvas is refreshed.
    EXPECT_EQ(printer.Joined(), "Mode 9, Reset, Title Waybills, BeginDoc, EndPage, Mode 11, "
                                "Reset, NewPage, Refresh, EndDoc");
    ASSERT_EQ(printer.Modes.size(), 2u);
    const TPrinterDeviceMode &a = printer.Modes[0], &b = printer.Modes[1];
    // All five fields are flagged on every page, even when a value such as one copy is the
    // default.
    uint32_t always = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_DUPLEX | DM_COLOR;
    EXPECT_EQ(a.Fields, always);
    EXPECT_EQ(b.Fields, always);
    EXPECT_EQ(a.Orientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(b.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(a.Duplex, DMDUP_SIMPLEX);
    EXPECT_EQ(b.Duplex, DMDUP_VERTICAL);
    EXPECT_EQ(a.Color, DMCOLOR_MONOCHROME);
    EXPECT_EQ(b.Color, DMCOLOR_COLOR);
    EXPECT_EQ(a.Copies, 1);
    EXPECT_EQ(b.Copies, 1);
    // The geometry read from the backend during the job is kept afterwards.
    EXPECT_EQ(LastPrinterGeometry().Name, "Fake Laser");
    EXPECT_EQ(LastPrinterGeometry().ResolutionX, 600);
    EXPECT_EQ(LastPrinterGeometry().OffsetY, 50);
}

// 100 by 150 form units at 96 per inch is 264.58 by 396.88 tenths of a millimetre, truncated to
// 264 and 396; the landscape setting sends no orientation flag and does not swap the sides.
TEST_F(PrintPipelineTest, CustomPaperInTenthsOfMillimetreWithoutOrientation) {
    Page(0)->SetPaperSize(kpCustomPaper);
    Page(0)->SetOrientation(kpLandscape);
    Page(0)->SetWidth(100);
    Page(0)->SetHeight(150);
    PrintRange(engine, printer, 1, 1);
    ASSERT_EQ(printer.Modes.size(), 1u);
    const TPrinterDeviceMode &m = printer.Modes[0];
    EXPECT_EQ(m.PaperSize, DMPAPER_USER);
    EXPECT_EQ(m.PaperWidth, 264);
    EXPECT_EQ(m.PaperLength, 396);
    EXPECT_EQ(m.Fields & DM_ORIENTATION, 0u);
    EXPECT_EQ(m.Fields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DM_PAPERWIDTH | DM_PAPERLENGTH);
    EXPECT_TRUE(PrintState().CustomPaper);
}

TEST_F(PrintPipelineTest, TrueSizeFromTheSheetCornerOrStretched) {
    // Letter at 96 per inch is 816 wide; 600 dpi with a 100-dot margin: one inch from the
    // sheet's edge is device x 500.
    AddFrame(Page(0), 96, 192);
    PrintRange(engine, printer, 1, 1);
    ASSERT_EQ(printer.Done.size(), 1u);
    auto frames = printer.Done[0]->Of("Rectangle");
    ASSERT_FALSE(frames.empty());
    // The frame at 96 units lies one inch (600 dots) from the sheet edge, and the origin sits at
    // the printable area's offset of -100.
    EXPECT_EQ(frames[0].Rect.Left, -100 + 600);
    EXPECT_EQ(frames[0].Rect.Top, -50 + 1200);
    // Letter is 816 by 1056 units; at 600 dpi that gives 5100 by 6600 dots, starting at the
    // negative offset.
    EXPECT_EQ(TRect(PrintTargetRect(*Page(0), printer.Printable, LastPrinterGeometry())),
              (TRect{-100, -50, -100 + 5100, -50 + 6600}));

    // A4 is 793 wide: 9912.5 dots at 1200 dpi. The rectangle is rounded up, so the scale
    // is not short of the true one and an inch is still 1200 dots from the corner.
    Page(0)->SetPaperSize(kpA4);
    FakePrinter fine;
    fine.Res = 1200;
    fine.OffX = fine.OffY = 0;
    PrintRange(engine, fine, 1, 1);
    EXPECT_EQ(PrintTargetRect(*Page(0), fine.Printable, LastPrinterGeometry()),
              (TRect{0, 0, 9913, 14025}));
    frames = fine.Done[0]->Of("Rectangle");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].Rect.Left, 1200);
    EXPECT_EQ(frames[0].Rect.Top, 2400);
    // Letter is restored so the stretch case below uses the 816-unit width.
    Page(0)->SetPaperSize(kpLetter);

    Page(0)->SetPrinterStretch(true);
    FakePrinter p;
    PrintRange(engine, p, 1, 1);
    frames = p.Done[0]->Of("Rectangle");
    ASSERT_FALSE(frames.empty());
    // About 6.005 dots per unit, so 96 and 192 give 576 and 1152 once truncated.
    double s = 4900.0 / 816;
    EXPECT_EQ(frames[0].Rect.Left, int32_t(s * 96));
    EXPECT_EQ(frames[0].Rect.Top, int32_t(s * 192)) << "the height follows the width's scale";
    EXPECT_EQ(PrintTargetRect(*Page(0), p.Printable, LastPrinterGeometry()),
              (TRect{0, 0, 4900, 6400}));

    // Without a known resolution the page is stretched too.
    Page(0)->SetPrinterStretch(false);
    // A default geometry has no resolution, so the page fills the printable area even with stretch
    // off.
    EXPECT_EQ(PrintTargetRect(*Page(0), p.Printable, TPrinterGeometry{}),
              (TRect{0, 0, 4900, 6400}));
}

TEST_F(PrintPipelineTest, PrintDesignFlagChoosesTheMode) {
    auto *f = new TKPField;
    Page(0)->AddChild(f);
    f->SetFieldName("amount");
    f->SetData("12.50");
    // Without PrintDesign, the field prints its data.
    PrintRange(engine, printer, 1, 1);
    auto plain = printer.Done[0]->Texts();
    engine.PrintDesign = true;
    FakePrinter p;
    PrintRange(engine, p, 1, 1);
    auto design = p.Done[0]->Texts();
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(design.empty());
    EXPECT_EQ(plain[0].Text, "12.50");
    for (const auto &t : design)
        EXPECT_NE(t.Text, "12.50") << "the field's name, not its value, on paper";
}

TEST_F(PrintPipelineTest, PageLookupThroughPreviewHandlers) {
    Page(0)->SetPaperSize(kpA4);
    engine.AddPage()->SetPaperSize(kpA5);
    engine.AddPage()->SetPaperSize(kpA3);
    // The page count comes from the count handler, so four pages print although the form has
    // three.
    engine.OnPreviewPageCount = [](TKPEngine *, int &count) { count = 4; };
    // The show handler sets nothing, and each of the four pages then prints with the first page's
    // A4 settings (paper code 9).
    engine.OnPreviewPageShow = [](TKPEngine *, int, int &) {};
    PrintRange(engine, printer, 0, 0);
    ASSERT_EQ(printer.Modes.size(), 4u);
    for (const auto &m : printer.Modes)
        EXPECT_EQ(m.PaperSize, 9) << "every page is the form's first";
}

TEST_F(PrintPipelineTest, PrinterRefusingNewSettingsGetsOneJobPerPage) {
    engine.AddPage();
    engine.AddPage();
    printer.ResetAccepted = false;
    // The first reset succeeds before BeginDoc. Once a reset is refused mid-job, that job ends and
    // the next page starts its own BeginDoc. From then on each mode and reset come before
    // BeginDoc, where a reset is accepted. The title is set only once.
    PrintRange(engine, printer, 1, 3);
    EXPECT_EQ(printer.Joined(),
              "Mode 1, Reset, Title Waybills, BeginDoc, EndPage, Mode 1, Reset, EndDoc, "
              "BeginDoc, EndDoc, Mode 1, Reset, BeginDoc, EndDoc");
    EXPECT_EQ(printer.Done.size(), 3u);
    EXPECT_FALSE(printer.Printing());
}

TEST_F(PrintPipelineTest, FailuresBecomeErrorPrintingPage) {
    engine.AddPage();
    // Every failure reaches the caller as a general print error carrying the backend's reason in
    // Describe, with the job no longer open.
    auto expectFailure = [&](FakePrinter &p, const std::string &reason) {
        try {
            PrintRange(engine, p, 0, 0);
            ADD_FAILURE() << "no error for " << reason;
        } catch (const EPrintError &e) {
            EXPECT_STREQ(e.what(), "Error printing page");
            EXPECT_NE(e.Describe().find(reason), std::string::npos) << e.Describe();
            EXPECT_TRUE(dynamic_cast<const EKPError *>(&e) == nullptr)
                << "of the general error kind, not the engine's";
        }
        EXPECT_FALSE(p.Printing()) << "the failed job is dropped";
    };
    // Without a device mode the job fails before any page is opened.
    FakePrinter missing;
    missing.DeviceMode = false;
    expectFailure(missing, "Unable to initialize printer: no such printer");
    EXPECT_TRUE(missing.Done.empty());

    FakePrinter spooler;
    spooler.SpoolerFails = true;
    expectFailure(spooler, "the spooler refused the job");

    // The second page's failed device-mode check ends the job with Abort rather than EndDoc.
    FakePrinter later; // the second page finds no settings: the job is aborted
    later.DeviceModeFailsAt = 2;
    expectFailure(later, "no page");
    EXPECT_EQ(later.Joined(), "Mode 1, Reset, Title Waybills, BeginDoc, EndPage, NewPage, Abort");

    // A zero page width fails while painting the second page, and that job too ends with Abort.
    Page(1)->SetPaperSize(kpCustomPaper);
    Page(1)->SetWidth(0);
    FakePrinter paint;
    expectFailure(paint, "Page width is zero");
    EXPECT_EQ(paint.Log.back(), "Abort");
}

TEST_F(PrintPipelineTest, PrintDialog) {
    engine.AddPage();
    engine.AddPage();
    TScopedPrinterBackend installed(&printer);
    // Without a dialog handler, PrintDialog returns false and nothing is printed.
    EXPECT_FALSE(engine.PrintDialog(1, 2)) << "no dialog: nothing is printed";
    TPrintDialogRequest seen;
    bool accept = false;
    // The handler records the request and returns accept, so the first calls below are
    // cancellations.
    TScopedValue<TPrintDialogHandler> dialog(PrintDialogHandler(), [&](TPrintDialogRequest &r) {
        seen = r;
        return accept;
    });
    EXPECT_FALSE(engine.PrintDialog(2, 3));
    EXPECT_TRUE(printer.Log.empty()) << "cancelled";
    EXPECT_EQ(seen.From, 2);
    EXPECT_EQ(seen.To, 3);
    // MaxPage is the form's page count, 3.
    EXPECT_EQ(seen.MaxPage, 3);
    EXPECT_FALSE(seen.AllPages);

    // A start of 0 is shown as all pages, with To raised to the last page.
    EXPECT_FALSE(engine.PrintDialog(0, 2));
    EXPECT_TRUE(seen.AllPages);
    EXPECT_EQ(seen.To, 3);

    accept = true;
    EXPECT_TRUE(engine.PrintDialog(2, 3));
    // An accepted dialog prints the requested pages 2 to 3.
    EXPECT_EQ(printer.Done.size(), 2u);
    // AllPages set by the handler outweighs its own From and To of 3, so all three pages print.
    PrintDialogHandler() = [&](TPrintDialogRequest &r) {
        r.From = r.To = 3;
        r.AllPages = true; // the user chose all pages after all
        return true;
    };
    printer.Done.clear();
    EXPECT_TRUE(engine.PrintDialog(3, 3));
    EXPECT_EQ(printer.Done.size(), 3u);
}

} // namespace
} // namespace pressel::test
