// The multi field link editor, run by Ctrl+L when the selection does not start with a field.
#include "../kpdesigner/DesignerTestSupport.h"

#include "kpeditors/FieldLinks.h"
#include "kpeditors/LinkTreeView.h"
#include "kplinkedit/TdlLinkEditor.h"

#include "QtPrinter.h"

#include <QAction>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>

using namespace pressel;
using namespace pressel::test;

namespace {

// Reads each mapping row's state, an int kept in column 0 under Qt::UserRole, from the top row
// down.
std::vector<int> States(const TdlLinkEditor &ed) {
    std::vector<int> out;
    for (int i = 0; i < ed.MappingList()->topLevelItemCount(); ++i)
        out.push_back(ed.MappingList()->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return out;
}

} // namespace

TEST_F(DesignerWindowTest, LinkEditorHooksDeletesAndClears) {
    TStringList lines;
    // Nodes follow the lines: 0 is the root "name", 1 Customer, 2 Customer/Street and 3
    // Customer/City.
    lines.SetText("name\nCustomer\nCustomer/Street\nCustomer/City\n");
    WriteLinkLines(LinkFileName(), lines);
    TKPEngine e;
    // Page 0 holds a text and the inactive field Plain; page 1 holds Active. The rows are Plain
    // and then Active, so inactive fields and fields on other pages are listed too.
    e.Pages(0)->AddText();
    TKPField *plain = e.Pages(0)->AddField();
    plain->SetFieldName("Plain");
    plain->SetActive(false);
    TKPField *active = e.AddPage()->AddField();
    active->SetFieldName("Active");
    active->SetActive(true);
    // The link differs in case from the file's line, yet the row opens as linked, and its text
    // keeps the case it was given.
    active->SetFieldLink("customer/STREET");
    active->SetFieldParams("x=1");
    QString path = Path("links.kpt");
    SaveFormFile(e, path.toStdString());
    auto w = MakeWindow();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->OpenCommandLineFile(path);
    // The selection starts with a text rather than a field, so Ctrl+L opens this multi field
    // editor and not the single field one.
    w->Design()->Designer().AddToSelection(w->Engine()->Pages(0)->Objects(0)); // a text

    std::vector<int> opened, hooked, deleted, kept;
    QStringList row1;
    bool printEnabled = true, autoEnabled = true;
    prompts.OnExec = [&](QDialog *d) {
        auto *ed = qobject_cast<TdlLinkEditor *>(d);
        EXPECT_TRUE(ed);
        EXPECT_EQ(ed->windowTitle(), "Multi Field Link Editor");
        opened = States(*ed);
        QTreeWidgetItem *r = ed->MappingList()->topLevelItem(1);
        row1 = {r->text(0), r->text(1), r->text(2)};
        // Hook row 0 to City: the next row becomes current.
        ed->Tree()->expandAll();
        ed->Tree()->SelectNode(3);
        ed->MappingList()->setCurrentItem(ed->MappingList()->topLevelItem(0));
        // Hooking gives the current row, Plain, the selected node City and moves to the next row.
        ed->Command("acHook")->trigger();
        hooked = States(*ed);
        EXPECT_EQ(ed->MappingList()->currentItem(), ed->MappingList()->topLevelItem(1));
        // Delete acts on the current row, now Active, which turns it from linked to missing.
        ed->Command("acDelete")->trigger();
        deleted = States(*ed);
        // Answering No to the clear question leaves every row as it was.
        prompts.Confirms = {TDesignerPrompts::No};
        ed->Command("acClear")->trigger();
        kept = States(*ed);
        printEnabled = ed->Command("acPrint")->isEnabled();
        autoEnabled = ed->Command("acAuto")->isEnabled();
        // Double-clicking a node hooks too.
        ed->MappingList()->setCurrentItem(ed->MappingList()->topLevelItem(1));
        // The tree is shown and waited for so that visualItemRect and the mouse events land on an
        // exposed viewport.
        ed->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ed));
        QRect rect = ed->Tree()->visualItemRect(ed->Tree()->NodeItem(1));
        QTest::mouseClick(ed->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        // Double-clicking node 1 hooks Customer to the current row, row 1.
        QTest::mouseDClick(ed->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_EQ(ed->MappingList()->topLevelItem(1)->text(1), "Customer");
        // Yes clears every mapping. Two clear questions are asked in all, and accepting carries
        // the empty links to both fields in the engine.
        prompts.Confirms = {TDesignerPrompts::Yes};
        ed->Command("acClear")->trigger();
        return int(QDialog::Accepted);
    };
    QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(opened, (std::vector<int>{lsMissing, lsLinked}));
    EXPECT_EQ(row1, (QStringList{"Active", "customer/STREET", "x=1"}));
    EXPECT_EQ(hooked, (std::vector<int>{lsLinked, lsLinked}));
    EXPECT_EQ(deleted, (std::vector<int>{lsLinked, lsMissing}));
    EXPECT_EQ(kept, deleted); // the answer No changes nothing
    EXPECT_TRUE(printEnabled);
    EXPECT_FALSE(autoEnabled);
    ASSERT_EQ(prompts.Questions.size(), 2u);
    EXPECT_EQ(prompts.Questions[0], "Clear all mappings?");
    // Clearing reached the fields.
    EXPECT_EQ(w->Engine()->FieldByName("Plain")->FieldLink(), "");
    EXPECT_EQ(w->Engine()->FieldByName("Active")->FieldLink(), "");
    EXPECT_TRUE(prompts.Errors.empty());
    // The link file is written outside the test's Path folder, so it is removed here by hand.
    QFile::remove(QString::fromStdString(LinkFileName()));
}

TEST_F(DesignerWindowTest, LinkEditorKeysAndFind) {
    TStringList lines;
    lines.SetText("name\nA\nA/B\nA/C\n");
    WriteLinkLines(LinkFileName(), lines);
    TKPEngine e;
    TKPField *f = e.Pages(0)->AddField();
    f->SetFieldName("F");
    TKPField *g = e.Pages(0)->AddField();
    g->SetFieldName("G");
    g->SetFieldLink("elsewhere");
    // The editor is built straight on an unsaved engine; FillLinks makes one row per field. Both
    // rows are missing: F has no link, and G's "elsewhere" is not in the file.
    TdlLinkEditor ed(&e, &prompts);
    ed.FillLinks();
    ed.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
    EXPECT_EQ(States(ed), (std::vector<int>{lsMissing, lsMissing}));
    ed.MappingList()->setCurrentItem(ed.MappingList()->topLevelItem(0));
    // Find "c" from the beginning selects node 3; Ctrl+A hooks it.
    prompts.Confirms = {TDesignerPrompts::Yes};
    prompts.Inputs = {{true, "c"}};
    ed.Tree()->SelectNode(1);
    ed.Command("acFind")->trigger();
    EXPECT_EQ(ed.Tree()->SelectedNode(), 3);
    // Ctrl+A hooks node 3 to row 0, F, and moves to row 1, G.
    QTest::keyClick(&ed, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f->FieldLink(), "A/C");
    EXPECT_EQ(ed.MappingList()->currentItem(), ed.MappingList()->topLevelItem(1));
    // "a" from the beginning finds line 0 ("name"): the root, which offers no link.
    prompts.Confirms = {TDesignerPrompts::Yes};
    prompts.Inputs = {{true, "a"}};
    QTest::keyClick(&ed, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(ed.Tree()->SelectedNode(), 0);
    QTest::keyClick(&ed, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(g->FieldLink(), "elsewhere");
    // Del empties the link of the current row; Ctrl+X asks first.
    QTest::keyClick(&ed, Qt::Key_Delete);
    EXPECT_EQ(g->FieldLink(), "");
    prompts.Confirms = {TDesignerPrompts::Yes};
    QTest::keyClick(&ed, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f->FieldLink(), "");
    EXPECT_TRUE(prompts.Confirms.empty());

    // Ctrl+P prints the mappings as a table titled "Form Reporter".
    f->SetFieldLink("A/B");
    // The link was changed on the engine directly, so FillLinks is run again to rebuild the rows
    // before printing.
    ed.FillLinks();
    const QString pdf = Path("mappings.pdf");
    auto printer = TQtPrinterBackend::ToPdf(pdf.toStdString());
    {
        // The PDF backend is installed only for the Ctrl+P inside this scope.
        TScopedPrinterBackend installed(printer.get());
        QTest::keyClick(&ed, Qt::Key_P, Qt::ControlModifier);
    }
    EXPECT_TRUE(prompts.Errors.empty());
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    // The PDF is read back as text through pdftotext, with up to 20 seconds allowed for it to
    // finish.
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *word : {"Form Reporter", "Field Link", "Params", "A/B", "G"})
        EXPECT_TRUE(printed.contains(word)) << word << "\n" << printed.toStdString();
    QFile::remove(QString::fromStdString(LinkFileName()));
}
