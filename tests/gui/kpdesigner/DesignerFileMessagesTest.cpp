// What the designer tells about files: every message about a file names it; and the titles
// its print jobs give the PDF, readable in every PDF reader.
#include "DesignerTestSupport.h"
#include "QtPrinter.h"
#include "input/Tfrm_input.h"
#include "kpclasses/Print.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace pressel::test {
namespace {

std::string Shell(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string PdfTitle(const QString &pdf) {
    return Shell("pdfinfo '" + pdf.toStdString() + "' 2>/dev/null | sed -n 's/^Title: *//p'");
}

TEST_F(DesignerWindowTest, AMessageAboutACorruptFormNamesTheFile) {
    // A text form whose binary value holds a letter that is no hexadecimal digit.
    const QString form = MakeForm("corrupt.kpt", 1);
    QFile f(form);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    lines.insert(2, "  Comment = {4G}");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
    f.close();
    const QString expected = form + ": Invalid binary value on line 3";

    auto w = MakeWindow();
    w->OpenCommandLineFile(form);
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_EQ(prompts.Errors[0], expected);

    prompts.OpenNames = {form};
    w->Action("faOpen")->trigger();
    ASSERT_EQ(prompts.Errors.size(), 2u);
    EXPECT_EQ(prompts.Errors[1], expected);

    // Saving into a folder that does not exist names the file it could not write.
    auto fresh = MakeWindow();
    prompts.SaveNames = {{Path("missing/form.kpb"), 1}};
    fresh->Action("faSaveAs")->trigger();
    ASSERT_EQ(prompts.Errors.size(), 3u);
    EXPECT_TRUE(prompts.Errors[2].contains(Path("missing/form.kpb")))
        << prompts.Errors[2].toStdString();
}

TEST_F(DesignerWindowTest, PrintJobTitlesReachThePdfAsTheirCharacters) {
    QFile settings(QString::fromStdString(ProgramFile("designer.dat")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("designer_name=运单打印\n");
    settings.close();
    auto w = MakeWindow();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    const TPrintDialogHandler saved = PrintDialogHandler();
    PrintDialogHandler() = [](TPrintDialogRequest &) { return true; };

    // The data entry window prints with the designer's own title.
    {
        auto pdf = TQtPrinterBackend::ToPdf(Path("entry.pdf").toStdString());
        TScopedPrinterBackend installed(pdf.get());
        w->Action("faInput")->trigger();
        auto *print = w->InputWindow()->findChild<QPushButton *>("btn_paPrint");
        ASSERT_TRUE(print);
        QTest::mouseClick(print, Qt::LeftButton);
        w->InputWindow()->hide();
    }
    EXPECT_EQ(PdfTitle(Path("entry.pdf")), "套表打印\n");

    // Print (Ctrl+P) takes the title the settings give.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    {
        auto pdf = TQtPrinterBackend::ToPdf(Path("print.pdf").toStdString());
        TScopedPrinterBackend installed(pdf.get());
        QTest::keyClick(w.get(), Qt::Key_P, Qt::ControlModifier);
    }
    EXPECT_EQ(PdfTitle(Path("print.pdf")), "运单打印\n");

    PrintDialogHandler() = saved;
}

} // namespace
} // namespace pressel::test
