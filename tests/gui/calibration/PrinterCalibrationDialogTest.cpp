// The printer calibration dialog driven as a user drives it: print the sheet, type the
// measured marks, see the values, save; and the designer's File menu opening it.
#include "../kpdesigner/DesignerTestSupport.h"
#include "QtPrinter.h"
#include "calibration/TdlPrinterCalibration.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace pressel::test {
namespace {

class PrinterCalibrationDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::filesystem::remove_all(CalibrationFolder());
        dialog.SetPrinterFactory([this](const std::string &queue) {
            auto p = TQtPrinterBackend::ToPdf(dir.filePath("sheet.pdf").toStdString());
            p->SetCalibrationName(queue); // exactly what the queue would get
            return std::unique_ptr<TPrinterBackend>(std::move(p));
        });
        dialog.show();
        dialog.SelectPrinter("PresselTest");
    }
    void TearDown() override { std::filesystem::remove_all(CalibrationFolder()); }
    template <class T> T *Find(const char *name) {
        T *w = dialog.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Types a value into a spin box as a user does: select, type, Enter.
    void Type(const char *spin, const QString &text) {
        auto *s = Find<QDoubleSpinBox>(spin);
        s->setFocus();
        s->selectAll();
        QTest::keyClicks(s, text);
        QTest::keyClick(s, Qt::Key_Return);
    }
    double Value(const char *spin) { return Find<QDoubleSpinBox>(spin)->value(); }
    QString Status() { return Find<QLabel>("Label_status")->text(); }

    QTemporaryDir dir;
    TdlPrinterCalibration dialog;
};

TEST_F(PrinterCalibrationDialogTest, PrintMeasureSeeAndSave) {
    auto *save = Find<QPushButton>("Button_save");
    EXPECT_EQ(Find<QLabel>("Label_saved")->text(), "未校准");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(Value("SpinEdit_xb"), 190) << "the marks start at their nominal places";
    EXPECT_EQ(Value("SpinEdit_yb"), 277);

    QTest::mouseClick(Find<QPushButton>("Button_print"), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(dir.filePath("sheet.pdf"))) << Status().toStdString();
    EXPECT_TRUE(Status().contains("PresselTest")) << Status().toStdString();

    // The sheet landed 1 mm right, 0.5 mm up and 0.5% long down the page.
    Type("SpinEdit_xa", "21");
    Type("SpinEdit_ya", "19.5");
    Type("SpinEdit_xb", "191");
    Type("SpinEdit_yb", "277.79");
    EXPECT_DOUBLE_EQ(Value("SpinEdit_offsetx"), -1.0);
    EXPECT_DOUBLE_EQ(Value("SpinEdit_offsety"), 0.6);
    EXPECT_DOUBLE_EQ(Value("SpinEdit_scalex"), 0);
    EXPECT_DOUBLE_EQ(Value("SpinEdit_scaley"), -0.5);
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    TCalibration c = LoadCalibration("PresselTest");
    EXPECT_DOUBLE_EQ(c.OffsetX, -1.0);
    EXPECT_DOUBLE_EQ(c.ScaleY, -0.5);
    EXPECT_TRUE(Find<QLabel>("Label_saved")->text().contains("偏移 X -1.0 毫米"));
    EXPECT_FALSE(save->isEnabled());

    // A value changed by hand is saved as typed; 清零 brings every value back to 0.
    Type("SpinEdit_skew", "0.25");
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(LoadCalibration("PresselTest").Skew, 0.25);
    QTest::mouseClick(Find<QPushButton>("Button_zero"), Qt::LeftButton);
    EXPECT_EQ(Value("SpinEdit_offsetx"), 0);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(CalibrationFile("PresselTest")));
}

TEST_F(PrinterCalibrationDialogTest, UnusableMeasurementsAndDamagedFilesAreShown) {
    Type("SpinEdit_xb", "10"); // B left of A
    EXPECT_TRUE(Status().contains("right of and below")) << Status().toStdString();
    EXPECT_FALSE(Find<QPushButton>("Button_save")->isEnabled());
    Type("SpinEdit_xb", "190");
    EXPECT_EQ(Status(), "");

    std::filesystem::create_directories(CalibrationFolder());
    std::ofstream(CalibrationFile("Damaged")) << "offset-x=2\nskew=lots\n";
    dialog.SelectPrinter("Damaged");
    QString saved = Find<QLabel>("Label_saved")->text();
    EXPECT_TRUE(saved.contains("已损坏")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QString::fromStdString(CalibrationFile("Damaged")) + ":2:"))
        << saved.toStdString();
    EXPECT_TRUE(Find<QPushButton>("Button_save")->isEnabled()) << "it can be replaced";

    dialog.SelectPrinter("two words");
    EXPECT_FALSE(Find<QPushButton>("Button_print")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("Button_save")->isEnabled());
}

TEST_F(DesignerWindowTest, FileMenuOpensPrinterCalibration) {
    auto w = MakeWindow();
    QAction *action = w->Action("faCalibrate");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), "打印机校准");
    bool inFileMenu = false;
    for (QAction *a : w->menuBar()->actions())
        if (a->menu() && a->text().startsWith("文件"))
            inFileMenu = a->menu()->actions().contains(action);
    EXPECT_TRUE(inFileMenu);
    QDialog *shown = nullptr;
    prompts.OnExec = [&](QDialog *d) {
        shown = d;
        return int(QDialog::Rejected);
    };
    action->trigger();
    EXPECT_TRUE(qobject_cast<TdlPrinterCalibration *>(shown));
    EXPECT_EQ(shown, static_cast<QDialog *>(w->CalibrationWindow()));
}

} // namespace
} // namespace pressel::test
