// The data entry window with real events: values typed into the grid and the text edit
// dialog, written back into the designer's form, printed to a PDF and previewed.
#include "../kpdesigner/DesignerTestSupport.h"

#include "QtPrinter.h"
#include "input/Tfrm_edit_dlg.h"
#include "input/Tfrm_input.h"
#include "kpclasses/Print.h"
#include "preview/TdlKPPreview.h"
#include "text/CodePage.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <cstdio>

using namespace pressel;
using namespace pressel::test;

namespace {

// Runs pdftotext with -layout on the file, sends its errors to /dev/null and reads its output in
// 4096-byte chunks until fread returns 0. If popen fails, the result is an empty string, and the
// later finds fail instead of the test stopping.
std::string PdfText(const std::string &pdf) {
    std::string out;
    FILE *p = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Page 0 holds Text1 ("Ann"), a line and BarCode1 ("12345"), and a second page holds City
// ("Bonn"). The grid lists three rows, so the line has no row. The window gets the scripted
// prompts, so its dialogs and messages are recorded.
class DataEntryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With code page 936, text typed into the grid is stored in that code page, which is why
        // the check after printing converts "张三" with FromUtf8.
        CodePage::SetSystem("936");
        ASSERT_TRUE(dir.isValid());
        name = Text(engine.Pages(0), "Text1", "Ann", 40);
        // The line sits between the text and the barcode, so the barcode is object 2 of page 0,
        // the index the preview handler reads.
        engine.Pages(0)->AddLine();
        code = engine.Pages(0)->AddBarCode();
        code->SetShowName("BarCode1");
        code->SetText("12345");
        city = Text(engine.AddPage(), "City", "Bonn", 40);
        window = std::make_unique<Tfrm_input>(&engine);
        window->SetPrompts(&prompts);
    }
    // PreviewHandler is shared by all tests. Clearing it stops a later preview from calling a
    // lambda that refers to a finished test's locals.
    void TearDown() override { PreviewHandler() = nullptr; }
    static TKPText *Text(TKPPage *page, const char *showName, const char *text, int top) {
        TKPText *t = page->AddText();
        t->SetShowName(showName);
        t->SetText(text);
        t->SetLeft(40);
        t->SetTop(top);
        return t;
    }
    void Show() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QTableView *Grid() { return window->sg_all(); }
    // Makes a cell current: its in-place editor is open on it.
    QWidget *EditorOn(int row, int column) {
        const QModelIndex cell = Grid()->model()->index(row, column);
        Grid()->setCurrentIndex(cell);
        if (!Grid()->indexWidget(cell))
            Grid()->edit(cell);
        return Grid()->indexWidget(cell);
    }
    QString Cell(int row, int column) {
        return Grid()->model()->index(row, column).data().toString();
    }
    // Makes a cell current and types into its in-place editor (replacing its text).
    void TypeInto(int row, const QString &text) {
        QWidget *editor = EditorOn(row, 1);
        ASSERT_NE(editor, nullptr);
        // Ctrl+A selects the editor's text first, so the characters sent next replace it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        for (QChar c : text) { // as an input method delivers it (Chinese included)
            // Each character goes as a press and release with Key_unknown and the character as
            // text, so the editor gets text with no key code.
            QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(c), {});
            QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(c), {});
        }
    }
    std::string PrintToPdf(const char *file) {
        const std::string pdf = dir.filePath(file).toStdString();
        auto backend = TQtPrinterBackend::ToPdf(pdf);
        // The PDF backend stays installed only until this function returns, which is after the
        // print button's click has printed through it.
        TScopedPrinterBackend installed(backend.get());
        window->findChild<QPushButton *>("btn_paPrint")->click();
        return PdfText(pdf);
    }

    QTemporaryDir dir;
    TKPEngine engine;
    TKPText *name = nullptr, *city = nullptr;
    TKPBarCode *code = nullptr;
    ScriptedPrompts prompts;
    std::unique_ptr<Tfrm_input> window;
};

} // namespace

TEST_F(DataEntryWindowTest, GridListsTheObjectsAndTypedValuesArePrinted) {
    Show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("录入"));
    EXPECT_EQ(Grid()->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("所有待录入项目"));
    EXPECT_EQ(Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("请录入"));
    ASSERT_EQ(Grid()->model()->rowCount(), 3); // text, barcode, the second page's text
    EXPECT_EQ(Cell(0, 0), "Text1");
    EXPECT_EQ(Cell(1, 0), "BarCode1");
    EXPECT_EQ(Cell(2, 1), "Bonn");
    // The names column is expected at 256 pixels wide.
    EXPECT_EQ(Grid()->columnWidth(0), 256);

    TypeInto(0, QStringLiteral("张三"));
    TypeInto(2, "Berlin");
    EXPECT_EQ(name->Text(), "Ann"); // the form is filled only by print or preview
    const std::string words = PrintToPdf("entry.pdf");
    // The form holds the text in code page 936, not in UTF-8.
    EXPECT_EQ(name->Text(), CodePage::System().FromUtf8("张三"));
    EXPECT_EQ(city->Text(), "Berlin");
    EXPECT_EQ(code->Text(), "12345");
    EXPECT_NE(words.find("Berlin"), std::string::npos) << words;
    EXPECT_NE(words.find("张三"), std::string::npos) << words;
    EXPECT_TRUE(prompts.Errors.empty());

    // Clear all, then print: the texts print empty; the names stay.
    window->Action("eaClearAll")->trigger();
    EXPECT_EQ(Cell(0, 0), "Text1");
    EXPECT_EQ(Cell(0, 1), "");
    const std::string cleared = PrintToPdf("cleared.pdf");
    // As with typing, the cleared value reaches the form only when printed.
    EXPECT_EQ(city->Text(), "");
    EXPECT_EQ(cleared.find("Berlin"), std::string::npos);
}

TEST_F(DataEntryWindowTest, EnterAndDoubleClickOpenTheEditDialog) {
    std::vector<std::string> initial;
    std::function<int(Tfrm_edit_dlg *)> act;
    // Every dialog the window runs passes through here. It records the dialog's starting text,
    // checks the title and text, then lets `act` answer. `act` is swapped before each opening so
    // one hook serves all three.
    prompts.OnExec = [&](QDialog *d) {
        auto *dlg = qobject_cast<Tfrm_edit_dlg *>(d);
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return int(QDialog::Rejected);
        initial.push_back(dlg->InitialText);
        dlg->show();
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("编辑文本"));
        EXPECT_EQ(dlg->RichEdit()->toPlainText(), MultiLineText(dlg->InitialText));
        return act(dlg);
    };
    Show();
    // OK: two lines typed in the dialog.
    act = [](Tfrm_edit_dlg *dlg) {
        // Return in the dialog starts a new line. The stored value joins the lines with "\r\n", as
        // the check below shows.
        QTest::keyClick(dlg->RichEdit(), Qt::Key_Return);
        QTest::keyClicks(dlg->RichEdit(), "line 2");
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        return dlg->result();
    };
    TypeInto(2, "Rome");
    QTest::keyClick(EditorOn(2, 1), Qt::Key_Return);
    // Lets the events that the Return set off run before the checks.
    QApplication::processEvents();
    EXPECT_EQ(initial, (std::vector<std::string>{"Rome"})); // the typed value went in first
    // Grid().Rows is one ahead of the view's rows: the view's row 2 (City) is Rows[3], and row 0
    // (Text1) is Rows[1].
    EXPECT_EQ(window->Grid().Rows[3].Value, "Rome\r\nline 2");
    // Cancel, and the close box, keep the value.
    act = [](Tfrm_edit_dlg *dlg) {
        QTest::keyClicks(dlg->RichEdit(), "xyz");
        QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
        return dlg->result();
    };
    // Opens the dialog on the current cell, still the City row. Its answer is Cancel.
    window->EditCurrent();
    act = [](Tfrm_edit_dlg *dlg) {
        QTest::keyClicks(dlg->RichEdit(), "xyz");
        dlg->close();
        return dlg->result();
    };
    QWidget *editor = EditorOn(0, 1); // lies over the cell: it takes the clicks
    ASSERT_NE(editor, nullptr);
    // The double click goes to the editor at row 0, which covers the cell. This is the third
    // opening, on "Ann".
    QTest::mouseDClick(editor, Qt::LeftButton, {}, editor->rect().center());
    QApplication::processEvents();
    ASSERT_EQ(initial.size(), 3u);
    EXPECT_EQ(initial[2], "Ann");
    // Neither Cancel nor the close box changed a value.
    EXPECT_EQ(window->Grid().Rows[3].Value, "Rome\r\nline 2");
    EXPECT_EQ(window->Grid().Rows[1].Value, "Ann");
    auto backend = TQtPrinterBackend::ToPdf(dir.filePath("x.pdf").toStdString());
    TScopedPrinterBackend installed(backend.get());
    window->Action("paPrint")->trigger();
    // Printing through the action also writes the grid into the form, so City gets the two lines
    // from the dialog.
    EXPECT_EQ(city->Text(), "Rome\r\nline 2");
}

TEST_F(DataEntryWindowTest, ResetAndShowingReloadTheGridAndPreviewGetsTheValues) {
    Show();
    TypeInto(0, "typed");
    // Reset drops the typed value and reloads from the form, giving "Ann" again.
    window->Action("eaReset")->trigger(); // the typed value is dropped
    EXPECT_EQ(Cell(0, 1), "Ann");
    name->SetText("from the designer");
    window->hide();
    Show(); // a new showing reloads
    EXPECT_EQ(Cell(0, 1), "from the designer");

    // Row 1 is the barcode's row.
    TypeInto(1, "999");
    std::string seen;
    PreviewHandler() = [&seen](TKPEngine &e) {
        // Object 2 of page 0 is the barcode, after the text and the line. Returning false is the
        // handler's answer to the window.
        seen = static_cast<TKPBarCode *>(e.Pages(0)->Objects(2))->Text();
        return false;
    };
    window->Action("paPreview")->trigger();
    EXPECT_EQ(seen, "999");
    // A print that fails is reported and the window stays.
    auto broken = TQtPrinterBackend::ToPdf(dir.filePath("no/such/folder/x.pdf").toStdString());
    TScopedPrinterBackend installed(broken.get());
    window->Action("paPrint")->trigger();
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_TRUE(prompts.Errors[0].startsWith("Error printing page"))
        << prompts.Errors[0].toStdString();
    EXPECT_TRUE(window->isVisible());
    window->Action("eaExit")->trigger();
    EXPECT_FALSE(window->isVisible());
}
