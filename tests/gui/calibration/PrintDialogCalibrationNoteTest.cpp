// The calibration note of the print dialogs: seen under the printer without opening the
// options, following the printer chosen, and never telling what may be wrong when the
// dialog's printer list cannot be found.
#include "calibration/CalibrationPrompts.h"
#include "kpclasses/Calibration.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPrintDialog>
#include <QPrinter>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pressel::test {
namespace {

class PrintDialogCalibrationNoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(CalibrationFolder());
        TCalibration c;
        c.OffsetX = 1.5;
        c.Skew = 0.1;
        SaveCalibration("Laser", c);
        std::filesystem::create_directories(CalibrationFolder());
        std::ofstream(CalibrationFile("Broken")) << "offset-x=wide\n";
    }
    void TearDown() override { std::filesystem::remove_all(CalibrationFolder()); }
    // A list of the dialog's own, as a dialog of another make might have.
    static QComboBox *OwnList(QPrintDialog &dialog, const QStringList &entries) {
        auto *combo = new QComboBox(&dialog);
        combo->addItems(entries);
        return combo;
    }

    QPrinter printer;
};

TEST_F(PrintDialogCalibrationNoteTest, NotesForEntries) {
    const QStringList queues{"Laser", "Slip", "Broken"};
    struct Case {
        const char *entry, *starts;
    } cases[] = {
        {"Laser", "Laser 的校准：偏移 X 1.5 毫米"},
        {"Slip", "Slip 未校准"},
        {"Broken", "Broken 的校准文件已损坏，将不校准打印："},
        {"Print to File (PDF)", "打印到 PDF 文件：不校准"},
        {"", "打印到 PDF 文件：不校准"},
        {"laser", "打印到 PDF 文件：不校准"}, // not a queue the spooler has
    };
    for (const Case &c : cases)
        EXPECT_TRUE(CalibrationNote(QString::fromUtf8(c.entry), queues)
                        .startsWith(QString::fromUtf8(c.starts)))
            << c.entry << ": " << CalibrationNote(QString::fromUtf8(c.entry), queues).toStdString();
}

// Qt's dialog with no print queue: the note stands under the printer group, visible with the
// options closed, and says a PDF file gets no calibration.
TEST_F(PrintDialogCalibrationNoteTest, ShownUnderThePrinter) {
    QPrintDialog dialog(&printer);
    QLabel *label = AddCalibrationNote(dialog, {});
    ASSERT_TRUE(label);
    dialog.show();
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "打印到 PDF 文件：不校准");
    auto *group = dialog.findChild<QGroupBox *>("GroupBox_calibration");
    ASSERT_TRUE(group);
    EXPECT_EQ(dialog.layout()->indexOf(group), 1);
}

// A dialog whose printer list is not Qt's "printers": the list holding every queue is
// followed; with none, the note says nothing rather than something that may be wrong.
TEST_F(PrintDialogCalibrationNoteTest, FollowsThePrinterListItFinds) {
    const QStringList queues{"Laser", "Slip"};
    {
        QPrintDialog dialog(&printer);
        if (auto *qt = dialog.findChild<QComboBox *>("printers"))
            qt->setObjectName("renamed");
        QComboBox *list = OwnList(dialog, {"Slip", "Laser", "Print to File (PDF)"});
        QLabel *label = AddCalibrationNote(dialog, queues);
        dialog.show();
        EXPECT_EQ(label->text(), "Slip 未校准");
        list->setCurrentIndex(1);
        EXPECT_TRUE(label->text().startsWith("Laser 的校准：")) << label->text().toStdString();
        list->setCurrentIndex(2);
        EXPECT_EQ(label->text(), "打印到 PDF 文件：不校准");
        std::filesystem::remove(CalibrationFile("Laser")); // read anew at every choice
        list->setCurrentIndex(1);
        EXPECT_EQ(label->text(), "Laser 未校准");
    }
    {
        QPrintDialog dialog(&printer); // Qt's list lacks these queues: nothing to follow
        QLabel *label = AddCalibrationNote(dialog, queues);
        dialog.show();
        EXPECT_TRUE(label->text().isEmpty());
        EXPECT_FALSE(dialog.findChild<QGroupBox *>("GroupBox_calibration")->isVisible());
    }
}

} // namespace
} // namespace pressel::test
