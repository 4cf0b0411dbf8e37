// Undo and redo in the designer as a person uses them: every kind of step done through its
// key, button, menu item, mouse drag or dialog, then Ctrl+Z, Ctrl+S and a byte-for-byte
// comparison of the saved file with the one saved before the step, then redo (Ctrl+Shift+Z
// or Ctrl+Y) and a comparison with the file of the step done. Also the Edit menu's
// entries, the modified mark following the history, and a new form clearing it.
#include "DesignerTestSupport.h"

#include "PageSet/Tfrm_set_page.h"
#include "inspector/TdlKPInspector.h"
#include "kpclasses/Papers.h"
#include "kpdesigner/DesignSurface.h"
#include "kpeditors/TdlKPEditors.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <QComboBox>
#include <QRadioButton>
#include <QFile>
#include <QTabBar>
#include <QToolBar>

using namespace pressel;
using namespace pressel::test;

namespace {

// Gives an empty array when the file cannot be opened, so ASSERT_FALSE(before.isEmpty()) catches a
// save that wrote nothing.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The using declarations make Path and prompts public. The StepCase lambdas are not members and
// reach the fixture only through a reference, so they need that access.
class DesignerUndoTest : public DesignerWindowTest {
public:
    using DesignerWindowTest::Path;
    using DesignerWindowTest::prompts;
    // Two frames, a named text and a field on the first page; an empty second page.
    QString MakeFixture() {
        // Autosize is turned off so the sizes stay as set. Frame 0 is at (100,100) 60×30, frame 1
        // at (300,140) 60×30, text 2 at (100,300) and field 3 at (300,300), both 80×20. Page 1 is
        // empty.
        TKPEngine e;
        TKPPage *p = e.Pages(0);
        auto place = [](TKPObject *o, int l, int t, int wd, int h) {
            o->SetAutosize(false);
            o->SetLeft(l), o->SetTop(t), o->SetWidth(wd), o->SetHeight(h);
        };
        place(p->AddFrame(), 100, 100, 60, 30);
        place(p->AddFrame(), 300, 140, 60, 30);
        TKPText *t = p->AddText();
        place(t, 100, 300, 80, 20);
        t->SetShowName("Name1");
        TKPField *f = p->AddField();
        place(f, 300, 300, 80, 20);
        f->SetFieldName("F1");
        e.AddPage();
        const QString path = Path("undo.kpt");
        SaveFormFile(e, path.toStdString());
        return path;
    }
    // Replaces path and w on each call, so every step case starts from a new window on a freshly
    // written fixture.
    void OpenFixture() {
        path = MakeFixture();
        w = MakeWindow();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->OpenCommandLineFile(path);
    }
    TKPObject *Object(int i) const { return w->Engine()->Pages(0)->Objects(i); }
    QPoint At(int x, int y) const {
        TKPDesignerLogic &d = w->Design()->Designer();
        return {d.PageToScreenX(x), d.PageToScreenY(y)};
    }
    void Click(int x, int y, Qt::KeyboardModifiers m = {}) {
        QTest::mouseMove(w->Design(), At(x, y));
        QTest::mouseClick(w->Design(), Qt::LeftButton, m, At(x, y));
    }
    // Clicks 5 units inside the object's top-left corner. Frame 0 is hit at page point (105,105).
    void ClickObject(int i) { Click(Object(i)->Left() + 5, Object(i)->Top() + 5); }
    // A press, moves in steps and a release, as a hand makes them.
    void Drag(QPoint from, QPoint to) {
        QTest::mouseMove(w->Design(), from);
        QTest::mousePress(w->Design(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(w->Design(), from + (to - from) * i / 4);
        QTest::mouseRelease(w->Design(), Qt::LeftButton, {}, to);
    }
    void Key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(w.get(), k, m); }
    // Clicks the toolbar widget for the action, as a person would. It fails if the action is not
    // on that toolbar.
    void Button(QToolBar *bar, const char *action) {
        QWidget *b = bar->widgetForAction(w->Action(action));
        ASSERT_TRUE(b) << action;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void Save() { Key(Qt::Key_S, Qt::ControlModifier); }
    // Waits until the designer holds focus again after the inspector or a dialog took it, so the
    // next keys reach the designer's shortcuts.
    static bool Activate(QWidget *win) {
        win->activateWindow();
        return QTest::qWaitFor(
            [win] { return QGuiApplication::focusWindow() == win->windowHandle(); });
    }

    QString path;
    std::unique_ptr<TfmKPDesigner> w;
};

// The prepare part runs before the first save, so what it does belongs to the saved baseline. The
// act part must add exactly one step to the history.
struct StepCase {
    const char *what;
    const char *name; // the step's name in 撤销 <name>
    std::function<void(DesignerUndoTest &)> prepare, act;
};

} // namespace

TEST_F(DesignerUndoTest, EveryKindOfStepUndoesToTheSavedBytesAndRedoes) {
    using T = DesignerUndoTest;
    // In "drag", (130,115) lies inside frame 0, which spans 100–160 by 100–130, and the drag moves
    // it by 40 and 30. In "resize", (160,130) is that frame's bottom-right corner, where its
    // handle is.
    const std::vector<StepCase> cases = {
        {"drag", "移动", {}, [](T &t) { t.Drag(t.At(130, 115), t.At(170, 145)); }},
        {"resize by a handle", "调整大小", [](T &t) { t.ClickObject(0); },
         [](T &t) { t.Drag(t.At(160, 130), t.At(190, 150)); }},
        {"nudge", "移动", [](T &t) { t.ClickObject(0); },
         [](T &t) { t.Key(Qt::Key_Right, Qt::ControlModifier); }},
        {"align", "左对齐", [](T &t) { t.Key(Qt::Key_A, Qt::ControlModifier); },
         [](T &t) { t.Button(t.w->ToolbarAlign(), "aaLeftEdges"); }},
        {"space", "水平方向等间距", [](T &t) { t.Key(Qt::Key_A, Qt::ControlModifier); },
         [](T &t) { t.Button(t.w->ToolbarAlign(), "aaSpaceHoriz"); }},
        {"centre", "水平中央", [](T &t) { t.ClickObject(0); },
         [](T &t) {
             ClickMenuPath(t.w.get(), {"工具(&T)", "排列", "水平中央"});
         }},
        {"snap", "对齐网格", [](T &t) { t.Key(Qt::Key_A, Qt::ControlModifier); },
         [](T &t) {
             ClickMenuPath(t.w.get(), {"工具(&T)", "排列", "对齐网格"});
         }},
        {"stacking order", "放到前面", [](T &t) { t.ClickObject(0); },
         [](T &t) { t.Button(t.w->ToolbarAlign(), "aaBringFront"); }},
        {"scale", "改变选中尺寸",
         [](T &t) {
             t.Key(Qt::Key_A, Qt::ControlModifier);
             t.prompts.Inputs = {{true, "50"}};
         },
         [](T &t) {
             ClickMenuPath(t.w.get(), {"工具(&T)", "改变选中尺寸"});
         }},
        {"delete", "删除", [](T &t) { t.ClickObject(1); }, [](T &t) { t.Key(Qt::Key_Delete); }},
        {"cut", "剪切", [](T &t) { t.ClickObject(1); },
         [](T &t) { t.Key(Qt::Key_X, Qt::ControlModifier); }},
        {"paste", "粘贴",
         [](T &t) {
             t.ClickObject(2);
             // Copying must not add a step, so it happens during prepare.
             t.Key(Qt::Key_C, Qt::ControlModifier); // a copy is no step
         },
         [](T &t) { t.Key(Qt::Key_V, Qt::ControlModifier); }},
        {"undelete", "取消删除",
         [](T &t) {
             t.ClickObject(0);
             t.Key(Qt::Key_Delete);
         },
         [](T &t) {
             ClickMenuPath(t.w.get(), {"编辑(&E)", "取消删除"});
         }},
        {"add an object", "添加", [](T &t) { t.Button(t.w->ToolbarAdd(), "adaAddFrame"); },
         [](T &t) { t.Click(500, 500); }},
        {"add a page", "页", {}, [](T &t) { t.Button(t.w->ToolbarAdd(), "adaAddPage"); }},
        {"delete a page", "删除",
         [](T &t) {
             auto *tabs = t.w->findChild<QTabBar *>(QStringLiteral("Tabs"));
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
             ASSERT_EQ(t.w->CurrentPageIndex(), 1);
             // Page 1 holds no objects, so a click at (600,800) selects the page itself. The
             // queued Yes answers the question the page deletion asks.
             t.Click(600, 800); // the empty page: the page itself selected
             ASSERT_TRUE(t.w->Design()->Designer().PageSelected());
             t.prompts.Confirms = {TDesignerPrompts::Yes};
         },
         [](T &t) { t.Key(Qt::Key_Delete); }},
        {"page setup", "页面设置",
         [](T &t) {
             // Stands in for the user in the page setup dialog: chooses A4, clicks the second
             // orientation button and accepts.
             t.prompts.OnExec = [](QDialog *d) {
                 auto *p = static_cast<Tfrm_set_page *>(d);
                 p->cb_page_type->setCurrentIndex(PaperTable().PaperIndex(kpA4));
                 p->Orientation[1]->click();
                 p->accept();
                 return int(QDialog::Accepted);
             };
         },
         [](T &t) {
             ClickMenuPath(t.w.get(), {"文件(&F)", "页面设置"});
         }},
        {"page background", "修改 Background",
         [](T &t) {
             // Writes a 300×200 grey picture to load as the background. The queued open name hands
             // it to the editor's load button.
             QImage scan(300, 200, QImage::Format_RGB32);
             scan.fill(QColor(220, 220, 220));
             ASSERT_TRUE(scan.save(t.Path("scan.png")));
             t.Click(600, 800); // the page itself selected
             ASSERT_TRUE(t.w->Design()->Designer().PageSelected());
             t.Key(Qt::Key_F11);
             ASSERT_TRUE(t.w->Inspector()->isVisible());
             QApplication::processEvents();
             t.prompts.OpenNames = {t.Path("scan.png")};
             t.prompts.OnExec = [](QDialog *d) {
                 auto *editors = qobject_cast<TdlKPEditors *>(d);
                 EXPECT_TRUE(editors);
                 if (!editors)
                     return int(QDialog::Rejected);
                 QTest::mouseClick(editors->Button("btnPictureLoad"), Qt::LeftButton);
                 return int(QDialog::Accepted);
             };
         },
         [](T &t) {
             TKorvanInspector *oi = t.w->Inspector()->ObjectInspector();
             const int i = oi->Logic().LineOf("Background");
             ASSERT_GE(i, 0);
             QTest::mouseClick(oi->Rows(), Qt::LeftButton, {}, oi->LineRect(i).center());
             ASSERT_TRUE(oi->Editor()->isVisible());
             QTest::mouseClick(oi->Editor()->Button(), Qt::LeftButton);
             QApplication::processEvents();
             // The page must show a background now, or the step compared below would be no change.
             EXPECT_FALSE(t.w->Engine()->Pages(0)->Background()->Empty());
             ASSERT_TRUE(Activate(t.w.get()));
         }},
        {"tab order", "Field Tab Order",
         [](T &t) {
             // F2 is added straight to the engine during prepare. It becomes part of the saved
             // baseline, not a step.
             TKPField *f = t.w->Engine()->Pages(0)->AddField();
             f->SetAutosize(false);
             f->SetLeft(500), f->SetTop(300), f->SetWidth(80), f->SetHeight(20);
             f->SetFieldName("F2");
         },
         [](T &t) {
             // The tab order editor moves one field down and confirms with OK. Ctrl+T opens the
             // editor.
             t.prompts.OnExec = [](QDialog *d) {
                 auto *editors = qobject_cast<TdlKPEditors *>(d);
                 EXPECT_TRUE(editors);
                 if (!editors)
                     return int(QDialog::Rejected);
                 QTest::mouseClick(editors->Button("btnMoveDown"), Qt::LeftButton);
                 QTest::mouseClick(editors->Button("btnTabOK"), Qt::LeftButton);
                 return int(QDialog::Accepted);
             };
             t.Key(Qt::Key_T, Qt::ControlModifier);
         }},
        {"properties of many objects", "修改 Top",
         [](T &t) {
             t.Key(Qt::Key_A, Qt::ControlModifier);
             t.Key(Qt::Key_F11);
             ASSERT_TRUE(t.w->Inspector()->isVisible());
             QApplication::processEvents();
         },
         [](T &t) {
             TKorvanInspector *oi = t.w->Inspector()->ObjectInspector();
             const int i = oi->Logic().LineOf("Top");
             ASSERT_GE(i, 0);
             QTest::mouseClick(oi->Rows(), Qt::LeftButton, {}, oi->LineRect(i).center());
             ASSERT_TRUE(oi->Editor()->isVisible());
             oi->Editor()->selectAll();
             QTest::keyClicks(oi->Editor(), QStringLiteral("44"));
             QTest::keyClick(oi->Editor(), Qt::Key_Return);
             QApplication::processEvents();
             // Typing 44 in the Top row with all objects selected changes every one of them.
             // Object 3, the field, is checked.
             EXPECT_EQ(t.Object(3)->Top(), 44);
             ASSERT_TRUE(Activate(t.w.get()));
         }},
    };
    // Alternates the redo key between cases: the first case uses Ctrl+Y, the second Ctrl+Shift+Z,
    // and so on.
    bool useCtrlY = false;
    for (const StepCase &c : cases) {
        SCOPED_TRACE(c.what);
        OpenFixture();
        if (c.prepare)
            c.prepare(*this);
        Save();
        const QByteArray before = ReadFile(path);
        ASSERT_FALSE(before.isEmpty());
        const size_t steps = w->UndoHistory().StepCount();
        c.act(*this);
        // The step under test must add exactly one entry to the history.
        ASSERT_EQ(w->UndoHistory().StepCount(), steps + 1);
        EXPECT_EQ(w->Action("eaUndo")->text(), QStringLiteral("撤销 ") + QString::fromUtf8(c.name));
        Save();
        const QByteArray done = ReadFile(path);
        // The step must change the saved bytes, or the comparisons below would prove nothing.
        EXPECT_NE(done, before);

        Key(Qt::Key_Z, Qt::ControlModifier);
        Save();
        // Undoing must give back the baseline file byte for byte.
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(w->Action("eaRedo")->text(), QStringLiteral("重做 ") + QString::fromUtf8(c.name));

        if ((useCtrlY = !useCtrlY))
            Key(Qt::Key_Y, Qt::ControlModifier);
        else
            Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        Save();
        EXPECT_EQ(ReadFile(path), done);
        // After redoing the one step, nothing is left to redo.
        EXPECT_FALSE(w->Action("eaRedo")->isEnabled());
        EXPECT_TRUE(prompts.Errors.empty());
        prompts.Errors.clear();
        // Destroys the window before the next case opens a new one.
        w.reset();
    }
}

// Undo and redo start disabled on an opened form. An align followed by a delete must appear by
// name in the Edit menu. Undoing the delete restores the object and its selection, and undoing the
// align restores the four selected objects. The redo button then redoes the align, leaving the
// delete next to redo.
TEST_F(DesignerUndoTest, TheEditMenuNamesTheStepsAndUndoGivesTheSelectionBack) {
    OpenFixture();
    QAction *undo = w->Action("eaUndo"), *redo = w->Action("eaRedo");
    EXPECT_FALSE(undo->isEnabled()); // an opened form has nothing to undo
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(undo->text(), "撤销");
    EXPECT_TRUE(w->Action("eaUndelete")->shortcut().isEmpty());
    EXPECT_TRUE(w->ToolbarMain()->widgetForAction(undo));
    EXPECT_TRUE(w->ToolbarMain()->widgetForAction(redo));

    Key(Qt::Key_A, Qt::ControlModifier);
    ClickMenuPath(w.get(), {"工具(&T)", "排列", "左对齐"});
    ClickObject(1);
    Key(Qt::Key_Delete);
    ClickMenuPath(w.get(), {"编辑(&E)", "撤销 删除"});
    EXPECT_EQ(w->Engine()->Pages(0)->ObjectCount(), 4);
    // The deleted object came back, selected as it was; undelete has nothing left.
    ASSERT_EQ(w->Design()->Designer().Selection().size(), 1u);
    EXPECT_EQ(w->Design()->Designer().Selection()[0], Object(1));
    EXPECT_FALSE(w->Action("eaUndelete")->isEnabled());
    ClickMenuPath(w.get(), {"编辑(&E)", "撤销 左对齐"});
    // Undoing the align brings back the selection of all four objects it acted on.
    EXPECT_EQ(w->Design()->Designer().SelectedObjectCount(), 4); // as the align found it
    EXPECT_NE(Object(1)->Left(), Object(0)->Left());
    EXPECT_FALSE(undo->isEnabled());
    QTest::mouseClick(w->ToolbarMain()->widgetForAction(redo), Qt::LeftButton);
    EXPECT_EQ(Object(1)->Left(), Object(0)->Left());
    EXPECT_EQ(redo->text(), "重做 删除");
    EXPECT_TRUE(prompts.Errors.empty());
}

// Modified goes back to false when the history returns to the saved point, even after redo and
// save. Undo after a save sets it again and puts * into the title, which may update later, hence
// the wait.
TEST_F(DesignerUndoTest, TheModifiedMarkFollowsTheHistoryAndANewFormClearsIt) {
    OpenFixture();
    EXPECT_FALSE(w->Modified());
    ClickObject(0);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(w->Modified());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(w->Modified()); // back to the form as saved
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(w->Modified());
    Save(); // saving keeps the history
    EXPECT_FALSE(w->Modified());
    EXPECT_TRUE(w->Action("eaUndo")->isEnabled());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->Modified());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->windowTitle().contains(QLatin1Char('*')); }));
    // A new form starts without steps.
    prompts.Confirms = {TDesignerPrompts::No};
    Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(w->Action("eaUndo")->isEnabled());
    EXPECT_FALSE(w->Action("eaRedo")->isEnabled());
    EXPECT_EQ(w->UndoHistory().StepCount(), 0u);
}
