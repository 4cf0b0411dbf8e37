// The tab order page, opened with Ctrl+T from the designer window.
#include "../kpdesigner/DesignerTestSupport.h"

#include "kpdesigner/DesignSurface.h"
#include "kpeditors/TdlKPEditors.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace pressel;
using namespace pressel::test;

namespace {

// Reads the list box rows from top to bottom as they are shown; an inactive field's row carries "
// (inactive)" after its name.
QStringList Entries(const TdlKPEditors &editors) {
    QStringList out;
    for (int i = 0; i < editors.TabListBox()->count(); ++i)
        out << editors.TabListBox()->item(i)->text();
    return out;
}

} // namespace

TEST_F(DesignerWindowTest, TabOrderEditorSortsMovesAndApplies) {
    TKPEngine e;
    TKPPage *p = e.Pages(0);
    const char *names[] = {"A", "B", "C"};
    // A sits at top 11 and left 5, B at top 10 and left 300, C at top 50 and left 0. B is
    // inactive, and the tab orders start as 0, 1, 2 in that order.
    const int tops[] = {11, 10, 50}, lefts[] = {5, 300, 0};
    for (int i = 0; i < 3; ++i) {
        TKPField *f = p->AddField();
        f->SetFieldName(names[i]);
        f->SetTop(tops[i]);
        f->SetLeft(lefts[i]);
        f->SetTabOrder(i);
        f->SetActive(i != 1);
    }
    QString path = Path("fields.kpt");
    SaveFormFile(e, path.toStdString());
    auto w = MakeWindow();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->OpenCommandLineFile(path);
    TKPPage *page = w->Engine()->Pages(0);
    auto field = [&](int i) { return page->Objects(i); };
    // Selected in the order C, A, B.
    w->Design()->Designer().ClearSelection();
    // The selection order C, A, B is what the sort by selection reproduces.
    for (int i : {2, 0, 1})
        w->Design()->Designer().AddToSelection(field(i));

    QStringList opened, byPos, bySel, moved;
    prompts.OnExec = [&](QDialog *d) {
        auto *editors = qobject_cast<TdlKPEditors *>(d);
        EXPECT_TRUE(editors);
        EXPECT_EQ(editors->windowTitle(), "Korvan TabOrder Editor");
        opened = Entries(*editors);
        // Sorting by position puts the smallest top first, B then A then C. C comes last even
        // though its left is the smallest.
        QTest::mouseClick(editors->Button("btnSortPos"), Qt::LeftButton);
        byPos = Entries(*editors);
        QTest::mouseClick(editors->Button("btnSortSel"), Qt::LeftButton);
        bySel = Entries(*editors);
        // The highlight stays at its list position; the first entry cannot go up.
        editors->TabListBox()->setCurrentRow(0);
        QTest::mouseClick(editors->Button("btnMoveDown"), Qt::LeftButton);
        QTest::mouseClick(editors->Button("btnMoveUp"), Qt::LeftButton);
        EXPECT_EQ(editors->TabListBox()->currentRow(), 0);
        // At row 2, B is already last, so Move down does nothing. Move up gives A, B, C with the
        // highlight still on row 2.
        editors->TabListBox()->setCurrentRow(2);
        QTest::mouseClick(editors->Button("btnMoveDown"), Qt::LeftButton); // already last
        QTest::mouseClick(editors->Button("btnMoveUp"), Qt::LeftButton);
        moved = Entries(*editors);
        EXPECT_EQ(editors->TabListBox()->currentRow(), 2);
        return int(QDialog::Accepted);
    };
    // Ctrl+T runs the editor modally, and the scripted exec above acts on it.
    QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(opened, (QStringList{"A", "B (inactive)", "C"}));
    EXPECT_EQ(byPos, (QStringList{"B (inactive)", "A", "C"}));
    EXPECT_EQ(bySel, (QStringList{"C", "A", "B (inactive)"}));
    EXPECT_EQ(moved, (QStringList{"A", "B (inactive)", "C"}));
    // Accepting writes each field's list position as its tab order.
    EXPECT_EQ(w->Engine()->FieldByName("A")->TabOrder(), 0);
    EXPECT_EQ(w->Engine()->FieldByName("B")->TabOrder(), 1);
    EXPECT_EQ(w->Engine()->FieldByName("C")->TabOrder(), 2);

    // Active first, then Cancel: nothing applied.
    prompts.OnExec = [&](QDialog *d) {
        auto *editors = static_cast<TdlKPEditors *>(d);
        // The list opens as A, B, C from the tab orders just applied. Active first moves inactive
        // B to the end and keeps A before C.
        QTest::mouseClick(editors->Button("btnActiveFirst"), Qt::LeftButton);
        moved = Entries(*editors);
        return int(QDialog::Rejected);
    };
    QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(moved, (QStringList{"A", "C", "B (inactive)"}));
    // Rejecting leaves the tab orders as they were, so C is still 2 and not 1.
    EXPECT_EQ(w->Engine()->FieldByName("C")->TabOrder(), 2);
    EXPECT_TRUE(prompts.Errors.empty());
}
