// 打印背景 in the View menu: whether print, preview and batch runs carry the page
// background (the scan of the pre-printed form), told in the print dialog and the batch
// window, switched from either, and kept in designer.dat.
#include "DesignerTestSupport.h"

#include "QtPrinter.h"
#include "kpclasses/Print.h"
#include "print/QtPrintDialog.h"
#include "split/Tfrm_split.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QTimer>

#include <cstdio>
#include <set>

using namespace pressel;
using namespace pressel::test;

namespace {

// The pages of the PDF that hold an image, as pdfimages lists them.
int PagesWithImages(const QString &pdf) {
    std::string out;
    const std::string command = "pdfimages -list '" + pdf.toStdString() + "' 2>/dev/null";
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    std::set<int> pages;
    const QStringList lines = QString::fromStdString(out).split('\n', Qt::SkipEmptyParts);
    for (int i = 2; i < lines.size(); ++i)
        pages.insert(lines[i].simplified().section(' ', 0, 0).toInt());
    return static_cast<int>(pages.size());
}

class PrintBackgroundTest : public DesignerWindowTest {
protected:
    void TearDown() override {
        PrintDialogHandler() = nullptr;
        TPrinterBackend::Install(nullptr);
    }
    // File > 打印 through the menu; the dialog's choice is the PDF file `pdf`.
    void PrintFromTheMenu(TfmKPDesigner *w, const QString &pdf) {
        std::unique_ptr<TQtPrinterBackend> backend;
        PrintDialogHandler() = [&](TPrintDialogRequest &request) {
            told.push_back(request.PrintBackground);
            backend = TQtPrinterBackend::ToPdf(pdf.toStdString());
            TPrinterBackend::Install(backend.get());
            return true;
        };
        ClickMenuItem(w, QStringLiteral("文件(&F)"), w->Action("faPrint"));
        TPrinterBackend::Install(nullptr);
        PrintDialogHandler() = nullptr;
    }
    bool EnginePrintsBackground(TfmKPDesigner *w) const {
        return w->Engine()->PaintOptions() & (1u << kpPrintBackground);
    }
    std::vector<bool> told;
};

} // namespace

TEST_F(PrintBackgroundTest, TheViewMenuItemSwitchesWhatPrintsAndIsKept) {
    const QString waybill = QStringLiteral(PRESSEL_SOURCE_DIR "/examples/waybill/waybill.kpt");
    auto w = MakeWindow();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    prompts.OpenNames.push_back(waybill);
    w->Action("faOpen")->trigger();
    ASSERT_TRUE(prompts.Errors.empty()) << prompts.Errors[0].toStdString();
    QAction *toggle = w->Action("vaPrintBackground");
    ASSERT_TRUE(toggle->isCheckable());
    EXPECT_TRUE(toggle->isChecked()); // the designer's default
    EXPECT_TRUE(EnginePrintsBackground(w.get()));

    // The real print dialog says so under the calibration.
    InstallQtPrintDialog(w.get());
    QString note;
    bool noteVisible = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("Label_background"))) {
            note = label->text();
            noteVisible = label->isVisible();
        }
        dialog->reject();
    });
    poll.start();
    ClickMenuItem(w.get(), QStringLiteral("文件(&F)"), w->Action("faPrint"));
    EXPECT_TRUE(noteVisible);
    EXPECT_EQ(note, BackgroundNote(true));
    EXPECT_TRUE(note.contains(QStringLiteral("随表单打印")));

    PrintFromTheMenu(w.get(), Path("with.pdf"));
    EXPECT_EQ(PagesWithImages(Path("with.pdf")), 1);

    ClickMenuItem(w.get(), QStringLiteral("查看(&V)"), toggle);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(EnginePrintsBackground(w.get()));
    PrintFromTheMenu(w.get(), Path("without.pdf"));
    EXPECT_EQ(PagesWithImages(Path("without.pdf")), 0);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    // What is printed is there all the same.
    EXPECT_GT(QFileInfo(Path("without.pdf")).size(), 1000);

    // The batch window's run panel shows the same switch and works it.
    ClickMenuItem(w.get(), QStringLiteral("文件(&F)"), w->Action("faBatchPrint"));
    Tfrm_split *batch = w->BatchWindow();
    ASSERT_TRUE(batch);
    QCheckBox *box = batch->CheckBox_printbackground;
    ASSERT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(EnginePrintsBackground(w.get()));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(box->isChecked());

    w->WriteSettings();
    EXPECT_EQ(ReadSettings().Value("printbackground"), "N");
    w.reset();

    // The next start reads it back.
    auto again = MakeWindow();
    EXPECT_FALSE(again->Action("vaPrintBackground")->isChecked());
    EXPECT_FALSE(EnginePrintsBackground(again.get()));
    again->show();
    ClickMenuItem(again.get(), QStringLiteral("查看(&V)"), again->Action("vaPrintBackground"));
    EXPECT_TRUE(EnginePrintsBackground(again.get()));
    again.reset();
    EXPECT_EQ(ReadSettings().Value("printbackground"), "Y");
}
