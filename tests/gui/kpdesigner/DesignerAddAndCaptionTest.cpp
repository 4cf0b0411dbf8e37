// The designer as a person meets it: every object kind added from the object toolbar, the
// Tools menu and the context menu; the caption with the file's name and modified mark; the
// status bar showing its texts whole. The saved file and the window tree are checked.
#include "DesignerTestSupport.h"

#include "kpdesigner/DesignSurface.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

using namespace pressel;
using namespace pressel::test;

namespace {

// The control point of a page point on the design surface.
QPoint On(TfmKPDesigner &w, int x, int y) {
    TKPDesignerLogic &d = w.Design()->Designer();
    return {d.PageToScreenX(x), d.PageToScreenY(y)};
}

// A click on the page, where the add mode places the new object.
void ClickPage(TfmKPDesigner &w, int x, int y) {
    QTest::mouseMove(w.Design(), On(w, x, y));
    QTest::mouseClick(w.Design(), Qt::LeftButton, {}, On(w, x, y));
}

} // namespace

TEST_F(DesignerWindowTest, EveryObjectKindIsAddedFromToolbarMenuAndContextMenu) {
    auto w = MakeWindow();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    const struct {
        const char *action, *caption;
    } kinds[] = {{"adaAddLine", "直线"},
                 {"adaAddFrame", "方框"},
                 {"adaAddLogo", "图片"},
                 {"adaAddButton", "按钮"},
                 {"adaAddField", "字段"}};
    // Each is a button with a picture on the object toolbar and an item of the New
    // button's menu.
    QToolButton *newButton = nullptr;
    for (QToolButton *b : w->ToolbarMain()->findChildren<QToolButton *>())
        if (b->defaultAction() == w->Action("faNew"))
            newButton = b;
    ASSERT_TRUE(newButton && newButton->menu());
    for (const auto &k : kinds) {
        QAction *a = w->Action(k.action);
        EXPECT_EQ(a->text(), QString::fromUtf8(k.caption));
        QWidget *button = w->ToolbarAdd()->widgetForAction(a);
        ASSERT_TRUE(button) << k.action;
        EXPECT_TRUE(button->isVisible()) << k.action;
        EXPECT_FALSE(a->icon().isNull()) << k.action;
        EXPECT_TRUE(newButton->menu()->actions().contains(a)) << k.action;
    }
    // A field from its toolbar button, a frame from Tools > 添加对象, a line from the
    // design surface's context menu.
    QTest::mouseClick(w->ToolbarAdd()->widgetForAction(w->Action("adaAddField")), Qt::LeftButton);
    ClickPage(*w, 100, 40);
    ClickMenuPath(w.get(), {"工具(&T)", "添加对象", "方框"});
    ClickPage(*w, 100, 120);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, On(*w, 300, 300),
                                w->Design()->mapToGlobal(On(*w, 300, 300)));
    QApplication::sendEvent(w->Design(), &menuEvent); // what a right click sends
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup);
    ClickMenuItems(popup, {"添加对象", "直线"});
    ClickPage(*w, 100, 200);
    EXPECT_TRUE(prompts.Errors.empty());

    prompts.SaveNames = {{Path("kinds"), 2}};
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    TKPEngine saved;
    LoadFormFile(saved, Path("kinds.kpt").toStdString());
    ASSERT_EQ(saved.Pages(0)->ObjectCount(), 3);
    EXPECT_TRUE(saved.Pages(0)->Objects(0)->Is<TKPField>());
    EXPECT_TRUE(saved.Pages(0)->Objects(1)->Is<TKPFrame>());
    EXPECT_TRUE(saved.Pages(0)->Objects(2)->Is<TKPLine>());
    EXPECT_EQ(saved.Pages(0)->Objects(0)->Left(), 100);
    EXPECT_EQ(saved.Pages(0)->Objects(1)->Top(), 120);
}

TEST_F(DesignerWindowTest, CaptionShowsTheFileAndItsModifiedMark) {
    const QString waybill = MakeForm("waybill.kpt", 2);
    auto w = MakeWindow();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("未命名 — Pressel"));
    prompts.OpenNames = {waybill};
    ClickMenuPath(w.get(), {"文件(&F)", "打开"});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("waybill.kpt — Pressel"));
    // A move with the keys marks the form; the mark follows a moment later.
    QTest::mouseClick(w->Design(), Qt::LeftButton, {}, On(*w, 12, 2));
    QTest::keyClick(w.get(), Qt::Key_Right, Qt::ControlModifier);
    QTRY_COMPARE(w->windowTitle(), QStringLiteral("waybill.kpt* — Pressel"));
    // Moved back, the form is as saved again.
    QTest::keyClick(w.get(), Qt::Key_Left, Qt::ControlModifier);
    QTRY_COMPARE(w->windowTitle(), QStringLiteral("waybill.kpt — Pressel"));
    QTest::keyClick(w.get(), Qt::Key_Delete);
    QTRY_COMPARE(w->windowTitle(), QStringLiteral("waybill.kpt* — Pressel"));
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("waybill.kpt — Pressel"));
    // A new form: its own name, marked once a page is added.
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("未命名 — Pressel"));
    ClickMenuPath(w.get(), {"工具(&T)", "添加对象", "页"});
    QTRY_COMPARE(w->windowTitle(), QStringLiteral("未命名* — Pressel"));
    prompts.Confirms = {TDesignerPrompts::No};
    EXPECT_TRUE(w->close());
}

TEST_F(DesignerWindowTest, StatusPanelsShowTheirTextsWhole) {
    // A form of some hundred kilobytes (a scan as background).
    TKPEngine e;
    QImage scan(300, 300, QImage::Format_RGB32);
    scan.fill(Qt::white);
    ASSERT_TRUE(scan.save(Path("scan.bmp")));
    e.Pages(0)->Background()->LoadFromFile(Path("scan.bmp").toStdString());
    for (int i = 0; i < 40; ++i)
        e.Pages(0)->AddText()->SetLeft(10 * i);
    SaveFormFile(e, Path("big.kpb").toStdString());
    auto w = MakeWindow();
    w->resize(1300, 1300); // the point below lies in view
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    prompts.OpenNames = {Path("big.kpb")};
    ClickMenuPath(w.get(), {"文件(&F)", "打开"});
    ClickMenuPath(w.get(), {"查看(&V)", "坐标(&C)", "坐标用厘米"});
    QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
    // The pointer far right and low on the page.
    QTest::mouseMove(w->Design(), On(*w, 800, 900));
    EXPECT_GE(w->SavedSize(), 100000);
    EXPECT_EQ(w->StatusText(3), QString("%1 bytes").arg(w->SavedSize()));
    EXPECT_TRUE(w->StatusText(4).endsWith(" CM"));
    EXPECT_EQ(w->StatusText(2), "40 selected");
    for (int i = 1; i < 5; ++i) {
        auto *panel = w->findChild<QLabel *>(QStringLiteral("Status%1").arg(i));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->text(), w->StatusText(i)) << "panel " << i << " cut its text";
        EXPECT_GE(panel->contentsRect().width(),
                  panel->fontMetrics().horizontalAdvance(w->StatusText(i)))
            << "panel " << i;
    }
    // The file's panel takes the room left and keeps the end of a long path.
    auto *file = w->findChild<QLabel *>(QStringLiteral("Status0"));
    EXPECT_TRUE(file->text().endsWith("big.kpb")) << file->text().toStdString();
    EXPECT_EQ(file->toolTip(), w->CurrentFileName());
}
