// The print pipeline applies the calibration of a job's queue to every page, after the
// true-size placement; a damaged calibration is reported before anything is printed.
#include "../paint/FakeCanvas.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/Print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pressel::test {
namespace {

// A printer that records the transform of every page it paints.
class CalibratedPrinter : public TPrinterBackend {
public:
    std::string Queue;
    std::vector<std::string> Log;
    std::vector<TAffine> PageTransforms;
    bool TakesTransforms = true;

    std::string PrinterName() const override { return "Laser"; }
    bool HasDeviceMode() override { return true; }
    void SetDeviceMode(const TPrinterDeviceMode &) override {}
    bool ResetContext() override { return true; }
    void ReadGeometry(int32_t &rx, int32_t &ry, int32_t &ox, int32_t &oy) override {
        rx = ry = 600;
        ox = 100;
        oy = 50;
    }
    TSize PrintableSize() override { return {4800, 6800}; }
    void SetTitle(const std::string &) override {}
    void BeginDoc() override {
        Log.push_back("BeginDoc");
        printing_ = true;
    }
    void EndPage() override {}
    void NewPage() override {}
    void EndDoc() override {
        Log.push_back("EndDoc");
        printing_ = false;
    }
    void Abort() override { printing_ = false; }
    bool Printing() const override { return printing_; }
    TCanvas &Canvas() override { return canvas_; }
    FakeCanvas &Drawn() { return canvas_; }
    void RefreshCanvas() override {}
    std::string CalibrationName() const override { return Queue; }
    void SetPageTransform(const TAffine &t) override {
        if (!TakesTransforms) {
            TPrinterBackend::SetPageTransform(t);
            return;
        }
        PageTransforms.push_back(t);
    }

private:
    bool printing_ = false;
    FakeCanvas canvas_;
};

class PrintCalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char *h = std::getenv("PRESSEL_HOME"))
            saved_ = h, hadHome_ = true;
        char pattern[] = "/tmp/pressel-pcal-XXXXXX";
        home_ = mkdtemp(pattern);
        setenv("PRESSEL_HOME", home_.c_str(), 1);
        PrintState() = TPrintState{};
        CalibrationWarningHandler() = nullptr;
        engine.NewForm();
        engine.AddPage();
    }
    void TearDown() override {
        CalibrationWarningHandler() = nullptr;
        std::filesystem::remove_all(home_);
        if (hadHome_)
            setenv("PRESSEL_HOME", saved_.c_str(), 1);
        else
            unsetenv("PRESSEL_HOME");
    }
    void Damage() {
        std::filesystem::create_directories(home_ + "/calibration");
        std::ofstream(home_ + "/calibration/laser.conf") << "offset-x=1\nscale-x=big\n";
    }
    FakeCanvas &canvas() { return printer.Drawn(); }
    TKPEngine engine;
    CalibratedPrinter printer;
    std::string home_, saved_;
    bool hadHome_ = false;
};

// An offset and scale are drawn in whole device units; a skew is left to the device.
TEST_F(PrintCalibrationTest, EveryPageOfAQueueJobIsMappedAboutTheSheetCorner) {
    TCalibration c;
    c.OffsetX = 25.4;
    c.ScaleY = 1;
    SaveCalibration("Laser", c);
    printer.Queue = "Laser";
    engine.Pages(0)->SetPrinterStretch(false);
    PrintRange(engine, printer, 0, 0);
    ASSERT_EQ(printer.PageTransforms.size(), 2u);
    for (const TAffine &t : printer.PageTransforms)
        EXPECT_TRUE(t.IsIdentity());
    // Each page's paper fill: from the sheet's corner (-100, -50), which moves an inch to
    // the right, down over the page's height, stretched by 1% about the corner.
    auto fills = canvas().Of("FillRect");
    ASSERT_EQ(fills.size(), 2u);
    const TPrinterGeometry &g = LastPrinterGeometry();
    TRect plain = PrintTargetRect(*engine.Pages(0), printer.PrintableSize(), g);
    for (const FakeCall &f : fills) {
        EXPECT_EQ(f.Rect.Left, 500);
        EXPECT_EQ(f.Rect.Top, -50);
        EXPECT_NEAR(f.Rect.Right, plain.Right + 600, 1);
        EXPECT_NEAR(f.Rect.Bottom + 50, (plain.Bottom + 50) * 1.01, 1);
    }
    EXPECT_EQ(PrintState().CalibrationQueue, "Laser");

    c.Skew = 0.5;
    SaveCalibration("Laser", c);
    printer.PageTransforms.clear();
    canvas().Calls.clear();
    PrintRange(engine, printer, 0, 0);
    ASSERT_EQ(printer.PageTransforms.size(), 2u);
    for (const TAffine &t : printer.PageTransforms) {
        double x, y;
        t.Map(-100, -50, x, y); // the sheet's corner
        EXPECT_NEAR(x, 500, 1e-9);
        EXPECT_NEAR(y, -50, 1e-9);
        EXPECT_NE(t.B, 0);
        EXPECT_NE(t.D, 0);
    }
    EXPECT_EQ(canvas().Of("FillRect")[0].Rect.Left, -100);
}

TEST_F(PrintCalibrationTest, UncalibratedJobsAreLeftAlone) {
    TCalibration c;
    c.OffsetX = 3;
    SaveCalibration("Laser", c);
    printer.Queue = ""; // a PDF output without a queue's calibration
    PrintRange(engine, printer, 0, 0);
    for (const TAffine &t : printer.PageTransforms)
        EXPECT_TRUE(t.IsIdentity());
    EXPECT_EQ(canvas().Of("FillRect")[0].Rect.Left, -100);
    // A backend that cannot map its drawing prints uncalibrated jobs and offsets, and
    // refuses a skew rather than printing it in the wrong place.
    printer.TakesTransforms = false;
    PrintRange(engine, printer, 0, 0);
    printer.Queue = "Laser";
    PrintRange(engine, printer, 0, 0);
    c.Skew = -0.2;
    SaveCalibration("Laser", c);
    try {
        PrintRange(engine, printer, 0, 0);
        ADD_FAILURE();
    } catch (const EPrintError &e) {
        EXPECT_EQ(e.Describe(), "Error printing page: This printer cannot apply a calibration");
    }
}

// The many jobs of a batch read an unchanged file once; every change, removal, damage or
// other settings folder reaches the next job.
TEST_F(PrintCalibrationTest, EveryJobGetsTheFileAsItIsThen) {
    printer.Queue = "Laser";
    TCalibration a, b;
    a.OffsetX = 1.5;
    b.OffsetX = 2.5; // the same length of text
    SaveCalibration("Laser", a);
    EXPECT_EQ(JobCalibration(printer), a);
    EXPECT_EQ(JobCalibration(printer), a);
    SaveCalibration("Laser", b);
    EXPECT_EQ(JobCalibration(printer), b);
    ResetCalibration("Laser");
    EXPECT_TRUE(JobCalibration(printer).IsZero());
    Damage();
    EXPECT_THROW(JobCalibration(printer), EPrintError);
    EXPECT_THROW(JobCalibration(printer), EPrintError); // told again, never taken as read
    SaveCalibration("Laser", a);
    EXPECT_EQ(JobCalibration(printer), a);
    std::string other = home_ + "/other";
    setenv("PRESSEL_HOME", other.c_str(), 1);
    EXPECT_TRUE(JobCalibration(printer).IsZero());
    SaveCalibration("Laser", b);
    EXPECT_EQ(JobCalibration(printer), b);
    setenv("PRESSEL_HOME", home_.c_str(), 1);
    EXPECT_EQ(JobCalibration(printer), a);
}

TEST_F(PrintCalibrationTest, DamagedCalibrationIsReportedBeforePrinting) {
    Damage();
    printer.Queue = "Laser";
    // Nobody to tell: the job fails, with the file and the line, before it begins.
    try {
        PrintRange(engine, printer, 0, 0);
        ADD_FAILURE();
    } catch (const EPrintError &e) {
        std::string text = e.Describe();
        EXPECT_EQ(text.rfind("Error printing page: Unable to apply the printer calibration: "
                             "the calibration of Laser cannot be read: " +
                                 home_ + "/calibration/laser.conf:2: ",
                             0),
                  0u)
            << text;
    }
    EXPECT_TRUE(printer.Log.empty());

    // Told, and the user declines: nothing is printed.
    std::vector<std::string> told;
    CalibrationWarningHandler() = [&](const std::string &queue, const std::string &message) {
        told.push_back(queue + ": " + message);
        printer.Log.push_back("Warned");
        return false;
    };
    EXPECT_THROW(PrintRange(engine, printer, 0, 0), EPrintError);
    EXPECT_EQ(printer.Log, std::vector<std::string>{"Warned"});

    // Told, and the user agrees: printed uncalibrated, after the warning.
    printer.Log.clear();
    CalibrationWarningHandler() = [&](const std::string &, const std::string &) {
        printer.Log.push_back("Warned");
        return true;
    };
    PrintRange(engine, printer, 0, 0);
    EXPECT_EQ(printer.Log, (std::vector<std::string>{"Warned", "BeginDoc", "EndDoc"}));
    for (const TAffine &t : printer.PageTransforms)
        EXPECT_TRUE(t.IsIdentity());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("laser.conf:2: the value of scale-x"), std::string::npos) << told[0];
}

} // namespace
} // namespace pressel::test
