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

// Each test gets a fresh temporary folder, an empty calibration folder and a dialog that is
// already shown with "PresselTest" chosen. The dialog prints to a PDF in that folder, lists its
// queues from the queues member and takes its answers from prompts.
class PrinterCalibrationDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::filesystem::remove_all(CalibrationFolder());
        // Every print goes to the same sheet.pdf, so a test can check that the file appeared after
        // pressing print.
        dialog.SetPrinterFactory([this](const std::string &queue) {
            auto p = TQtPrinterBackend::ToPdf(dir.filePath("sheet.pdf").toStdString());
            p->SetCalibrationName(queue); // exactly what the queue would get
            return std::unique_ptr<TPrinterBackend>(std::move(p));
        });
        // The lambda returns queues as it stands at each call. A test that changes it, then hides
        // and shows the dialog, sees the new list.
        dialog.SetQueueLister([this] { return queues; });
        dialog.SetPrompts(&prompts);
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
        // Focus and select-all make the typed text replace the old value. Return commits it, so
        // the derived values are recomputed before the test reads them.
        auto *s = Find<QDoubleSpinBox>(spin);
        s->setFocus();
        s->selectAll();
        QTest::keyClicks(s, text);
        QTest::keyClick(s, Qt::Key_Return);
    }
    double Value(const char *spin) { return Find<QDoubleSpinBox>(spin)->value(); }
    QString Status() { return Find<QLabel>("Label_status")->text(); }

    QTemporaryDir dir;
    // The queue names, then "Office", then the problem text, which is empty here and set later
    // when listing fails.
    TPrintQueues queues{{"Office", "PresselTest"}, "Office", ""};
    ScriptedPrompts prompts;
    // Declared last so it is built after, and destroyed before, the members its lambdas and its
    // prompts pointer refer to.
    TdlPrinterCalibration dialog;
};

TEST_F(PrinterCalibrationDialogTest, PrintMeasureSeeAndSave) {
    auto *save = Find<QPushButton>("Button_save");
    // No calibration file exists yet, so the saved label shows the uncalibrated text and save
    // stays off.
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
    // Across the page B−A is 191 − 21 = 170 mm, the nominal spacing, so scale X stays 0 and offset
    // X just undoes the 1 mm shift. Down the page 277.79 − 19.5 = 258.29 mm against 257 mm is
    // about 0.5% long, giving scale Y -0.5. Offset Y is 0.6 rather than 0.5 because mark A,
    // nominally 20 mm down, scales to about 20.1, and 20.1 − 19.5 = 0.6.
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
    // Save turns off again once the shown values match what is stored.
    EXPECT_FALSE(save->isEnabled());

    // A value changed by hand is saved as typed; 清零 brings every value back to 0.
    Type("SpinEdit_skew", "0.25");
    // A hand-typed skew is stored as typed, not recomputed from the marks.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(LoadCalibration("PresselTest").Skew, 0.25);
    QTest::mouseClick(Find<QPushButton>("Button_zero"), Qt::LeftButton);
    EXPECT_EQ(Value("SpinEdit_offsetx"), 0);
    QTest::mouseClick(save, Qt::LeftButton);
    // Saving all-zero values removes the queue's file instead of writing zeros.
    EXPECT_FALSE(std::filesystem::exists(CalibrationFile("PresselTest")));
}

TEST_F(PrinterCalibrationDialogTest, UnusableMeasurementsAndDamagedFilesAreShown) {
    Type("SpinEdit_xb", "10"); // B left of A
    // B must lie right of and below A. Until it does, the status says so and nothing can be saved;
    // a valid value clears the status again.
    EXPECT_TRUE(Status().contains("right of and below")) << Status().toStdString();
    EXPECT_FALSE(Find<QPushButton>("Button_save")->isEnabled());
    Type("SpinEdit_xb", "190");
    EXPECT_EQ(Status(), "");

    std::filesystem::create_directories(CalibrationFolder());
    // The second line holds an unreadable skew, so the saved label names the file followed by
    // ":2:". Save stays on so the file can be replaced.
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

TEST_F(PrinterCalibrationDialogTest, ListsTheQueuesAndAsksBeforeSavingForANameThatIsNone) {
    auto *printers = Find<QComboBox>("ComboBox_printer");
    auto *note = Find<QLabel>("Label_queues");
    // Only the two listed queues are offered, and the note stays hidden while the chosen name is
    // one of them.
    ASSERT_EQ(printers->count(), 2);
    EXPECT_EQ(printers->itemText(0), "Office");
    EXPECT_TRUE(note->isHidden());

    // A name typed that is no queue: said at once, and saving asks first.
    printers->setFocus();
    printers->lineEdit()->selectAll();
    QTest::keyClicks(printers->lineEdit(), "Ofice");
    EXPECT_EQ(note->text(), "“Ofice”不是本机的打印队列。");
    EXPECT_FALSE(note->isHidden());
    Type("SpinEdit_offsetx", "1.5");
    // Confirms holds the answers, in order, to the questions the dialog asks. No leaves no file
    // and a not-saved status; Yes then saves under the typed name.
    prompts.Confirms = {TDesignerPrompts::No};
    QTest::mouseClick(Find<QPushButton>("Button_save"), Qt::LeftButton);
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_TRUE(prompts.Questions[0].startsWith("“Ofice”不是本机的打印队列"))
        << prompts.Questions[0].toStdString();
    EXPECT_TRUE(prompts.Questions[0].contains("Office、PresselTest"));
    EXPECT_FALSE(std::filesystem::exists(CalibrationFile("Ofice")));
    EXPECT_EQ(Status(), "没有保存。");
    prompts.Confirms = {TDesignerPrompts::Yes};
    QTest::mouseClick(Find<QPushButton>("Button_save"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(LoadCalibration("Ofice").OffsetX, 1.5);

    // A queue of the list (letter case aside, as the spooler compares) saves unasked.
    dialog.SelectPrinter("office");
    EXPECT_TRUE(note->isHidden());
    Type("SpinEdit_offsetx", "0.5");
    QTest::mouseClick(Find<QPushButton>("Button_save"), Qt::LeftButton);
    EXPECT_EQ(prompts.Questions.size(), 2u);
    EXPECT_DOUBLE_EQ(LoadCalibration("Office").OffsetX, 0.5);
}

TEST_F(PrinterCalibrationDialogTest, SaysInChineseWhenThereIsNoPrinter) {
    // Hiding and showing the dialog is what makes it read the queue list again.
    queues = {};
    dialog.hide();
    Find<QComboBox>("ComboBox_printer")->setCurrentText(QString());
    dialog.show(); // the list is read again as the dialog comes up
    EXPECT_EQ(Find<QComboBox>("ComboBox_printer")->count(), 0);
    EXPECT_EQ(Find<QLabel>("Label_queues")->text(),
              "本机没有打印机：请先在系统的打印机设置中添加打印机（CUPS 打印队列）。");
    EXPECT_FALSE(Find<QPushButton>("Button_print")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("Button_save")->isEnabled());

    // A listing problem is shown after the connection message, in place of the no-printer text.
    queues.Problem = "No such file or directory";
    dialog.hide();
    dialog.show();
    EXPECT_EQ(Find<QLabel>("Label_queues")->text(),
              "无法连接打印服务（CUPS）：No such file or directory");

    queues = {{"Office"}, "", ""};
    dialog.hide();
    dialog.show(); // a printer added meanwhile is offered
    EXPECT_EQ(Find<QComboBox>("ComboBox_printer")->currentText(), "Office");
    EXPECT_TRUE(Find<QLabel>("Label_queues")->isHidden());
    // With a queue listed but the name cleared, the note changes to say none is chosen.
    Find<QComboBox>("ComboBox_printer")->setCurrentText(QString());
    EXPECT_EQ(Find<QLabel>("Label_queues")->text(), "未选择打印机。");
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
    // OnExec replaces running the dialog. It records which dialog was opened and answers Rejected,
    // so the test goes on at once.
    prompts.OnExec = [&](QDialog *d) {
        shown = d;
        return int(QDialog::Rejected);
    };
    action->trigger();
    EXPECT_TRUE(qobject_cast<TdlPrinterCalibration *>(shown));
    // The dialog opened is the very object the window returns from CalibrationWindow.
    EXPECT_EQ(shown, static_cast<QDialog *>(w->CalibrationWindow()));
}

} // namespace
} // namespace pressel::test
