// The printer calibration dialog's decisions: measured marks to values, saving, and what a
// damaged file or an unusable measurement allows.
#include "kpdesigner/PrinterCalibration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pressel::test {
namespace {

// Each test runs with PRESSEL_HOME pointed at a fresh temporary directory, so every calibration
// that is saved or loaded lives under it.
class PrinterCalibrationModelTest : public ::testing::Test {
protected:
    // Any existing PRESSEL_HOME is remembered before it is replaced, so that TearDown can put it
    // back exactly.
    void SetUp() override {
        if (const char *h = std::getenv("PRESSEL_HOME"))
            saved_ = h, hadHome_ = true;
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/pressel-pcm-XXXXXX";
        home_ = mkdtemp(pattern);
        setenv("PRESSEL_HOME", home_.c_str(), 1);
    }
    // The directory is removed first, and then the variable is restored or unset, so the next test
    // starts clean.
    void TearDown() override {
        std::filesystem::remove_all(home_);
        if (hadHome_)
            setenv("PRESSEL_HOME", saved_.c_str(), 1);
        else
            unsetenv("PRESSEL_HOME");
    }
    std::string File() const { return home_ + "/calibration/laser.conf"; }
    TPrinterCalibrationModel m;
    std::string home_, saved_;
    bool hadHome_ = false;
};

TEST_F(PrinterCalibrationModelTest, MeasuredMarksGiveValuesThatAreSaved) {
    EXPECT_FALSE(m.CanSave()) << "no printer yet";
    m.SelectQueue("Laser");
    EXPECT_TRUE(m.Saved().IsZero());
    EXPECT_FALSE(m.CanSave()) << "nothing changed";
    // Before anything is measured, the second mark reads at its nominal place: 190 and 277 are
    // A4's 210 and 297, each less 20.
    EXPECT_DOUBLE_EQ(m.MeasuredB().X, 190);
    EXPECT_DOUBLE_EQ(m.MeasuredB().Y, 277);
    // The sheet landed 1 mm right and 0.5 mm up, and 0.5% too long down the page.
    m.SetMeasured({21, 19.5}, {191, 19.5 + 257 * 1.005});
    EXPECT_EQ(m.Problem(), "");
    // The first mark came out at 21 instead of 20, so the correction moves X by -1.
    EXPECT_DOUBLE_EQ(m.Result().OffsetX, -1);
    EXPECT_DOUBLE_EQ(m.Result().ScaleX, 0);
    EXPECT_DOUBLE_EQ(m.Result().ScaleY, -0.5);
    // This is compared with a tolerance because 0.6 comes out of floating-point arithmetic on the
    // stretched measurement.
    EXPECT_NEAR(m.Result().OffsetY, 0.6, 1e-9);
    ASSERT_TRUE(m.CanSave());
    TCalibration result = m.Result();
    m.Save();
    EXPECT_EQ(LoadCalibration("Laser"), result);
    EXPECT_EQ(m.Saved(), result);
    EXPECT_FALSE(m.CanSave());
    EXPECT_DOUBLE_EQ(m.MeasuredA().X, 20) << "the next sheet is measured afresh";

    // Set back to zero by hand: the file goes.
    m.SetResult(TCalibration{});
    ASSERT_TRUE(m.CanSave());
    m.Save();
    // A zero calibration is saved by deleting the file, not by writing zeros.
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(PrinterCalibrationModelTest, UnusableInputIsNotSaved) {
    m.SelectQueue("Laser");
    // The two marks are swapped, which the model reports as a problem instead of turning into
    // values.
    m.SetMeasured({190, 277}, {20, 20});
    EXPECT_NE(m.Problem(), "");
    EXPECT_FALSE(m.CanSave());
    TCalibration wild;
    wild.Skew = 9;
    m.SetResult(wild);
    // A result typed in by hand is checked too: a skew of 9 is refused, and the message names the
    // skew.
    EXPECT_NE(m.Problem().find("skew"), std::string::npos) << m.Problem();
    EXPECT_FALSE(m.CanSave());
    EXPECT_THROW(m.Save(), EKPError);

    // A queue name that climbs out of its folder is refused, so Save cannot write outside the
    // calibration directory.
    m.SelectQueue("../designer");
    EXPECT_NE(m.QueueProblem(), "");
    m.SetResult(TCalibration{1, 0, 0, 0, 0});
    EXPECT_FALSE(m.CanSave());
    EXPECT_THROW(m.Save(), EKPError);
    EXPECT_FALSE(std::filesystem::exists(home_ + "/designer.conf"));
}

TEST_F(PrinterCalibrationModelTest, DamagedFileIsShownAndCanBeReplaced) {
    std::filesystem::create_directories(home_ + "/calibration");
    std::ofstream(File()) << "skew=lots\n";
    m.SelectQueue("Laser");
    EXPECT_EQ(m.LoadProblem().rfind(File() + ":1: ", 0), 0u) << m.LoadProblem();
    EXPECT_TRUE(m.Saved().IsZero()) << "what the pipeline prints with";
    // A damaged file differs from zero, so Save is allowed and removes it.
    EXPECT_TRUE(m.CanSave()) << "even zero replaces the damaged file";
    m.Save();
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(m.LoadProblem(), "");
}

TEST_F(PrinterCalibrationModelTest, PaperSetsTheNominalMarks) {
    m.SetPaper(kpLetter);
    EXPECT_DOUBLE_EQ(m.Marks().Width, 215.9);
    // Letter is 215.9 by 279.4 mm, so the second mark sits at 215.9 - 20 and 279.4 - 20.
    EXPECT_DOUBLE_EQ(m.Marks().B.X, 195.9);
    EXPECT_DOUBLE_EQ(m.Marks().B.Y, 259.4);
    EXPECT_DOUBLE_EQ(m.MeasuredB().Y, 259.4);
    m.SetPaper(kpA4);
    EXPECT_DOUBLE_EQ(m.Marks().Height, 297);
}

} // namespace
} // namespace pressel::test
