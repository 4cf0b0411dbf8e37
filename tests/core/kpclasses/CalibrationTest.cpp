// Printer calibration: the map on the sheet and on a device, the values that cancel a
// measured error, the file text and the store in the settings folder.
#include "kpclasses/Calibration.h"
#include "text/SmallFile.h"
#include "kpclasses/Paint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pressel::test {
namespace {

// Runs a sheet point through the affine map and returns where it lands.
TSheetPoint Apply(const TAffine &m, TSheetPoint p) {
    TSheetPoint r;
    m.Map(p.X, p.Y, r.X, r.Y);
    return r;
}

// The arguments follow the order of the fields. Feed and any other field keep their default value.
TCalibration Cal(double ox, double oy, double sx, double sy, double skew) {
    TCalibration c;
    c.OffsetX = ox;
    c.OffsetY = oy;
    c.ScaleX = sx;
    c.ScaleY = sy;
    c.Skew = skew;
    return c;
}

TEST(CalibrationTest, SheetMapMovesScalesAboutTheCornerAndTurns) {
    struct Case {
        TCalibration C;
        TSheetPoint In, Out;
    } cases[] = {
        {Cal(0, 0, 0, 0, 0), {120, 80}, {120, 80}},
        {Cal(1.5, -1.2, 0, 0, 0), {20, 20}, {21.5, 18.8}},
        {Cal(0, 0, 0.5, -0.25, 0), {0, 0}, {0, 0}},           // the corner stays
        {Cal(0, 0, 0.5, -0.25, 0), {200, 280}, {201, 279.3}}, // stretched and shrunk
        {Cal(0, 0, 0, 0, 1), {100, 0}, {99.98477, 1.745241}}, // clockwise on the sheet
        {Cal(2, 3, 1, 1, 0), {100, 100}, {103, 104}},
    };
    for (const Case &c : cases) {
        TSheetPoint p = Apply(c.C.SheetMap(), c.In);
        EXPECT_NEAR(p.X, c.Out.X, 1e-4) << c.C.Describe();
        EXPECT_NEAR(p.Y, c.Out.Y, 1e-4) << c.C.Describe();
    }
}

TEST(CalibrationTest, DeviceMapWorksAboutTheSheetCornerInDevicePixels) {
    TPrinterGeometry g;
    g.ResolutionX = g.ResolutionY = 600;
    g.OffsetX = 100; // the sheet's corner is at (-100, -50) on the device
    g.OffsetY = 50;
    // At 600 dots per inch, 25.4 mm is 600 pixels and -12.7 mm is -300 pixels.
    TAffine m = Cal(25.4, -12.7, 1, 2, 0).DeviceMap(g);
    TSheetPoint corner = Apply(m, {-100, -50});
    EXPECT_NEAR(corner.X, -100 + 600, 1e-9); // one inch right
    EXPECT_NEAR(corner.Y, -50 - 300, 1e-9);  // half an inch up
    // One inch from the corner, scaled by 1% and 2% about it.
    TSheetPoint p = Apply(m, {500, 550});
    EXPECT_NEAR(p.X, -100 + 600 + 606, 1e-9);
    EXPECT_NEAR(p.Y, -50 - 300 + 612, 1e-9);
    EXPECT_TRUE(TCalibration{}.DeviceMap(g).IsIdentity());
    EXPECT_TRUE(Cal(1, 1, 0, 0, 0).DeviceMap(TPrinterGeometry{}).IsIdentity())
        << "no resolution known: nothing to map";
}

TEST(CalibrationTest, SolvedValuesCancelTheMeasuredError) {
    const TSheetPoint n1{20, 20}, n2{190, 277};
    struct Case {
        const char *What;
        TCalibration Error;   // what the printer does to what it is sent
        TCalibration Current; // the calibration the sheet was printed with
    } cases[] = {
        {"offset", Cal(1.3, -2.1, 0, 0, 0), {}},
        {"scale", Cal(0, 0, -0.4, 0.7, 0), {}},
        {"both", Cal(-0.8, 1.6, 0.35, -0.2, 0), {}},
        {"second round", Cal(-0.8, 1.6, 0.35, -0.2, 0), Cal(0.7, -1.5, -0.3, 0.2, 0)},
        {"kept skew", Cal(1.1, 0.4, 0.1, 0, -0.3), Cal(0, 0, 0, 0, 0.3)},
    };
    for (const Case &c : cases) {
        TAffine printer = c.Error.SheetMap();
        // m1 and m2 are where the two marks land when the sheet is printed with Current and the
        // printer then adds its error.
        TSheetPoint m1 = Apply(printer.After(c.Current.SheetMap()), n1);
        TSheetPoint m2 = Apply(printer.After(c.Current.SheetMap()), n2);
        // Skew is copied from Current and never solved. The check then prints with the solved
        // values through the same error, at the measured marks and at two other points, and
        // expects each point back within 0.1 mm.
        TCalibration solved = SolveCalibration(c.Current, n1, n2, m1, m2);
        EXPECT_EQ(solved.Skew, c.Current.Skew) << c.What;
        TAffine result = printer.After(solved.SheetMap());
        for (TSheetPoint p : {n1, n2, TSheetPoint{105, 148.5}, TSheetPoint{190, 20}}) {
            TSheetPoint landed = Apply(result, p);
            EXPECT_NEAR(landed.X, p.X, 0.1) << c.What << " at " << p.X << "," << p.Y;
            EXPECT_NEAR(landed.Y, p.Y, 0.1) << c.What << " at " << p.X << "," << p.Y;
        }
    }
}

TEST(CalibrationTest, UnusableMeasurementsAreRefused) {
    const TSheetPoint n1{20, 20}, n2{190, 277};
    // The marks are swapped, so the measured order is reversed.
    EXPECT_THROW(SolveCalibration({}, n1, n2, {190, 277}, {20, 20}), EKPError) << "swapped";
    // Both measured marks share X, so there is no width to scale against.
    EXPECT_THROW(SolveCalibration({}, n1, n2, {20, 20}, {20, 277}), EKPError) << "same X";
    try {
        // (240 - 20) / (190 - 20) = 1.294, which is more than the allowed scale.
        SolveCalibration({}, n1, n2, {20, 20}, {240, 277}); // 29% too wide
        ADD_FAILURE();
    } catch (const EKPError &e) {
        EXPECT_NE(std::string(e.what()).find("scale X"), std::string::npos) << e.what();
    }
}

TEST(CalibrationTest, FileTextRoundTripsAtItsPrecision) {
    TCalibration c = Cal(-1.24, 0.06, 0.504, -0.255, 0.014);
    std::string text = FormatCalibration("Laser", c);
    // Offsets are written with one decimal and scales and skew with two, so -1.24 becomes -1.2,
    // 0.06 becomes 0.1 and -0.255 becomes -0.26.
    EXPECT_NE(text.find("offset-x=-1.2\noffset-y=0.1\nscale-x=0.50\nscale-y=-0.26\nskew=0.01\n"),
              std::string::npos)
        << text;
    // Reading the text back gives the rounded values, not the originals.
    EXPECT_EQ(ParseCalibration(text, "f"), c.Rounded());
    EXPECT_EQ(ParseCalibration("# none\r\n\r\n  OFFSET-Y = +2.5 \r\nskew=-0.5\r\n", "f"),
              Cal(0, 2.5, 0, 0, -0.5))
        << "CR LF, blanks, comments, letter case, a plus sign; the rest stays 0";
    // -0.04 rounds to zero and is written without a minus sign.
    EXPECT_EQ(FormatCalibration("Q", Cal(-0.04, 0, 0, 0, 0)).find("-0.0"), std::string::npos);
}

TEST(CalibrationTest, FeedCorrectionIsKeptMeasuredAroundAndLimited) {
    TCalibration c;
    c.Feed = 0.26;
    // Feed is written with one decimal, so 0.26 is written as 0.3.
    EXPECT_NE(FormatCalibration("Tractor", c).find("\nfeed=0.3\n"), std::string::npos);
    EXPECT_EQ(ParseCalibration("feed=-0.4\n", "f").Feed, -0.4);
    EXPECT_FALSE(c.IsZero());
    EXPECT_NE(c.Describe().find(", feed 0.3 mm per page"), std::string::npos) << c.Describe();
    // Measuring the sheet keeps the feed but not its unrounded value: the 0.26 comes back as 0.3.
    EXPECT_EQ(SolveCalibration(c, {20, 20}, {190, 277}, {20, 20}, {190, 277}).Feed, 0.3)
        << "measuring the sheet keeps the feed";
    c.Feed = 6;
    EXPECT_EQ(c.Problem(), "feed 6.00 mm per page is beyond -5 to 5 mm per page");
}

TEST(CalibrationTest, DamagedFileNamesTheFileAndTheLineButNeverItsText) {
    struct Case {
        const char *Text, *Expected;
    } cases[] = {
        {"offset-x=1\noffset-y\n", "cal.conf:2: not a name=value line"},
        {"ofset-x=1\n", "cal.conf:1: an unknown name"},
        {"# c\nscale-x=1,5\n", "cal.conf:2: the value of scale-x is not a number"},
        {"skew=\n", "cal.conf:1: the value of skew is not a number"},
        {"skew=1e1\n", "cal.conf:1: the value of skew is not a number"},
        {"skew=nan\n", "cal.conf:1: the value of skew is not a number"},
        {"offset-x=1\nOffset-X=2\n", "cal.conf:2: offset-x is given twice"},
        {"offset-x=150\n", "cal.conf:1: offset X 150.00 mm is beyond -100 to 100 mm"},
        {"scale-y=-12\n", "cal.conf:1: scale Y -12.00 % is beyond -10 to 10 %"},
        {"\x89PNG\r\n\x1a\n\xff\xfe secret=1", "cal.conf:1: not a name=value line"},
    };
    for (const Case &c : cases) {
        try {
            ParseCalibration(c.Text, "cal.conf");
            ADD_FAILURE() << c.Text;
        } catch (const ECalibrationError &e) {
            std::string what = e.what();
            // Only the start of the message is compared. The loop below then makes sure that no
            // part of the offending input, and no quote mark, appears anywhere in it.
            EXPECT_EQ(what.substr(0, std::string(c.Expected).size()), c.Expected);
            for (const char *quoted : {"ofset", "1,5", "1e1", "nan", "Offset-X", "secret", "\""})
                EXPECT_EQ(what.find(quoted), std::string::npos) << what;
        }
    }
}

class CalibrationStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char *h = std::getenv("PRESSEL_HOME"))
            saved_ = h, hadHome_ = true;
        // mkdtemp writes the unique name into its argument, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/pressel-cal-XXXXXX";
        home_ = mkdtemp(pattern);
        setenv("PRESSEL_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(home_);
        if (hadHome_)
            setenv("PRESSEL_HOME", saved_.c_str(), 1);
        else
            unsetenv("PRESSEL_HOME");
    }
    std::string home_, saved_;
    bool hadHome_ = false;
};

TEST_F(CalibrationStoreTest, SavedLoadedAndResetPerQueue) {
    EXPECT_TRUE(LoadCalibration("Laser").IsZero()) << "no file: nothing to correct";
    SaveCalibration("Laser", Cal(1.5, -1.2, 0.25, 0, 0));
    EXPECT_EQ(CalibrationFile("Laser"), home_ + "/calibration/laser.conf");
    // The file name is the queue name in lower case, so "LASER" reads the file saved for "Laser".
    EXPECT_EQ(LoadCalibration("LASER"), Cal(1.5, -1.2, 0.25, 0, 0)) << "queue names ignore case";
    EXPECT_TRUE(LoadCalibration("Inkjet").IsZero()) << "another queue has its own";
    SaveCalibration("Laser", Cal(0, 0.3, 0, 0, 0));
    EXPECT_EQ(LoadCalibration("Laser"), Cal(0, 0.3, 0, 0, 0));
    EXPECT_TRUE(ResetCalibration("Laser"));
    EXPECT_FALSE(std::filesystem::exists(home_ + "/calibration/laser.conf"));
    EXPECT_FALSE(ResetCalibration("Laser"));
    // Fails at the 10% limit on scale, and the file, deleted just before by the reset, is not
    // written again.
    EXPECT_THROW(SaveCalibration("Laser", Cal(0, 0, 11, 0, 0)), EKPError);
    EXPECT_FALSE(std::filesystem::exists(home_ + "/calibration/laser.conf"));
}

TEST_F(CalibrationStoreTest, NamesThatAreNoQueueNeverReachAFile) {
    // Each name is refused before any path is built: empty names, dots, names with separators,
    // blanks, '#' and tabs.
    for (const char *name : {"", ".", "..", "../designer", "a/b", "two words", "a#b", "tab\tx"}) {
        EXPECT_FALSE(QueueNameProblem(name).empty()) << name;
        EXPECT_THROW(SaveCalibration(name, Cal(1, 0, 0, 0, 0)), EKPError) << name;
        EXPECT_THROW(LoadCalibration(name), EKPError) << name;
    }
    EXPECT_TRUE(QueueNameProblem("HP_LaserJet-4.2").empty());
    // "../designer" did not escape the calibration folder.
    EXPECT_FALSE(std::filesystem::exists(home_ + "/designer.conf"));
}

TEST_F(CalibrationStoreTest, DamagedFileIsReportedWithItsPath) {
    std::filesystem::create_directories(home_ + "/calibration");
    std::ofstream(home_ + "/calibration/laser.conf") << "offset-x=1.0\noffset-y=one\n";
    try {
        LoadCalibration("Laser");
        ADD_FAILURE();
    } catch (const ECalibrationError &e) {
        // The message starts with the full path and the line number of the bad line.
        EXPECT_EQ(std::string(e.what()).rfind(home_ + "/calibration/laser.conf:2: ", 0), 0u)
            << e.what();
    }
}

// A folder, a file past the size limit and a link to an endless device are refused with the
// file's name, without reading them whole.
TEST_F(CalibrationStoreTest, FoldersAndOversizedFilesAreRefused) {
    const std::string dir = home_ + "/calibration";
    std::filesystem::create_directories(dir + "/folder.conf");
    // One byte over the limit.
    std::ofstream(dir + "/big.conf") << std::string(kMaxSmallFileBytes + 1, '#');
    // Reading /dev/zero never ends, so this file only passes if it is refused without being read
    // to its end.
    std::filesystem::create_symlink("/dev/zero", dir + "/zero.conf");
    for (const char *queue : {"Folder", "Big", "Zero"}) {
        try {
            LoadCalibration(queue);
            ADD_FAILURE() << queue;
        } catch (const EKorvanError &e) {
            std::string file = CalibrationFile(queue);
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace pressel::test
