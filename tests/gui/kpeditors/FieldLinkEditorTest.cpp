// The field link list and tree pages, run by Ctrl+L on a selected field.
#include "../kpdesigner/DesignerTestSupport.h"

#include "kpdesigner/DesignSurface.h"
#include "kpeditors/FieldLinks.h"
#include "kpeditors/LinkTreeView.h"
#include "kpeditors/TdlKPEditors.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace pressel;
using namespace pressel::test;

namespace {

class FieldLinkEditorTest : public DesignerWindowTest {
protected:
    void SetUp() override {
        DesignerWindowTest::SetUp();
        TStringList lines;
        // The first line, "name", is the tree's root node, so the nodes and list rows are numbered
        // 0 to 5 in this order: Customer/City is 3, Invoice is 4 and Invoice/Number is 5.
        lines.SetText("name\nCustomer\nCustomer/Street\nCustomer/City\nInvoice\nInvoice/Number\n");
        WriteLinkLines(LinkFileName(), lines);
        TKPEngine e;
        for (const char *n : {"F1", "F2"})
            e.Pages(0)->AddField()->SetFieldName(n);
        e.Pages(0)->AddText();
        // The link is written in lower case so the tests can show that it is matched against the
        // file's "Customer/City" without regard to case.
        e.FieldByName("F1")->SetFieldLink("customer/city");
        path = Path("links.kpt");
        // The form is saved and opened through the window, so the editors work on the window's
        // loaded engine; Field reads from that engine, not from `e`.
        SaveFormFile(e, path.toStdString());
        w = MakeWindow();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->OpenCommandLineFile(path);
    }
    void TearDown() override { QFile::remove(QString::fromStdString(LinkFileName())); }
    // Clears the designer's selection and adds page 0 objects by index, so the order of the list
    // is the selection order the editor sees.
    void Select(std::initializer_list<int> objects) {
        w->Design()->Designer().ClearSelection();
        for (int i : objects)
            w->Design()->Designer().AddToSelection(w->Engine()->Pages(0)->Objects(i));
    }
    TKPField *Field(const char *name) { return w->Engine()->FieldByName(name); }
    // Writes designer.dat with linktree=Y and builds a fresh window that reads it, which replaces
    // `w` and its selection. Call it before Select, and before anything else that needs the new
    // window.
    void UseTree() {
        TStringList s;
        s.SetValue("linktree", "Y");
        SaveSettingsFile(s, ProgramFile("designer.dat"));
        w = MakeWindow();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->OpenCommandLineFile(path);
    }
    QString path;
    std::unique_ptr<TfmKPDesigner> w;
};

} // namespace

TEST_F(FieldLinkEditorTest, ListSelectsTheLinkAndDoubleClickChooses) {
    // Only fields take a link, so the text among the selected objects is left alone while F1 and
    // F2 both get the row that is chosen.
    Select({0, 1, 2}); // two fields and a text: the fields get the link
    QString title;
    int current = -1;
    prompts.OnExec = [&](QDialog *d) {
        auto *editors = static_cast<TdlKPEditors *>(d);
        title = editors->windowTitle();
        QListWidget *list = editors->LinkList();
        current = list->currentRow();
        // Row 4 is "Invoice"; the single click makes it current before the double-click chooses
        // it.
        QRect r = list->visualItemRect(list->item(4));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        // The double-click accepts and closes the dialog, so returning the dialog's own result
        // lets that choice decide whether the links are written.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_FALSE(editors->isVisible());
        return editors->result();
    };
    QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(title, "Korvan FieldLink Editor");
    // The list opens on the link of F1, the first selected field: "customer/city" matches row 3.
    EXPECT_EQ(current, 3); // "Customer/City", found without regard to case
    EXPECT_EQ(Field("F1")->FieldLink(), "Invoice");
    EXPECT_EQ(Field("F2")->FieldLink(), "Invoice");
    EXPECT_TRUE(prompts.Errors.empty());
}

TEST_F(FieldLinkEditorTest, TreeClickTypeSearchAndLoad) {
    UseTree();
    Select({1});
    QStringList boxes;
    std::vector<int> selected;
    prompts.OnExec = [&](QDialog *d) {
        auto *editors = static_cast<TdlKPEditors *>(d);
        TLinkTreeView *tree = editors->LinkTree();
        // F2 is the only field selected and has no link, so the box opens empty.
        boxes << editors->LinkBox()->text(); // F2 has no link
        // Six nodes, one for each line of the link file, including the root "name".
        EXPECT_EQ(tree->NodeCount(), 6);
        tree->expandAll();
        // Clicking City offers its line.
        QRect r = tree->visualItemRect(tree->NodeItem(3));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        boxes << editors->LinkBox()->text();
        // Typing a link selects its node.
        editors->LinkBox()->clear();
        // Typing in a different case still finds Invoice/Number, node 5.
        QTest::keyClicks(editors->LinkBox(), "INVOICE/number");
        selected.push_back(tree->SelectedNode());
        // Search "street" from the beginning; then go on and find nothing more.
        prompts.Confirms = {TDesignerPrompts::Yes, TDesignerPrompts::No};
        prompts.Inputs = {{true, "street"}, {true, "street"}};
        QTest::mouseClick(editors->Button("btnTreeSearch"), Qt::LeftButton);
        selected.push_back(tree->SelectedNode());
        boxes << editors->LinkBox()->text();
        QTest::mouseClick(editors->Button("btnTreeSearch"), Qt::LeftButton);
        selected.push_back(tree->SelectedNode());
        // Load another link file: the tree shows it, the link box keeps its text.
        QFile other(Path("other.txt"));
        EXPECT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("name\r\nOrder\r\nOrder/Date\r\n");
        other.close();
        prompts.OpenNames.push_back(Path("other.txt"));
        QTest::mouseClick(editors->Button("btnTreeLoad"), Qt::LeftButton);
        EXPECT_EQ(tree->NodeCount(), 3);
        boxes << editors->LinkBox()->text();
        return int(QDialog::Accepted);
    };
    QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
    // The box reads empty, then City from the click, then Street from the first search, and it
    // keeps Street after the new file is loaded.
    EXPECT_EQ(boxes, (QStringList{"", "Customer/City", "Customer/Street", "Customer/Street"}));
    EXPECT_EQ(selected, (std::vector<int>{5, 2, 2}));
    // Accepting writes the box's text to the selected field F2. F1 was not selected, so it keeps
    // its lower-case link.
    EXPECT_EQ(Field("F2")->FieldLink(), "Customer/Street");
    EXPECT_EQ(Field("F1")->FieldLink(), "customer/city");
    EXPECT_TRUE(prompts.Errors.empty());
}
