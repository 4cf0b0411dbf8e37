// Scripted answers for the designer window's questions, and small form files.
#pragma once
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPObject.h"
#include "common/Prompts.h"
#include "kpdesigner/DesignerSettings.h"
#include "kpdesigner/TfmKPDesigner.h"

#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace pressel::test {

// Each prompt method takes its next answer from the front of its queue, in the order the test
// filled it, and records what it was asked. An empty queue gives a refusal: Cancel, an empty name
// or false. Only Confirm also fails the test when its queue is empty.
struct ScriptedPrompts : TDesignerPrompts {
    std::deque<Answer> Confirms;
    std::deque<QString> OpenNames;
    struct Save {
        QString Name;
        int Filter;
    };
    std::deque<Save> SaveNames;
    std::deque<std::pair<bool, QString>> Inputs;
    // Runs a modal dialog for the test. It receives the dialog and returns the code Exec returns.
    // When unset, every dialog counts as rejected.
    std::function<int(QDialog *)> OnExec;
    // Questions, Errors and Infos collect the texts shown. SavePresets collects the file name
    // offered to each save dialog.
    std::vector<QString> Questions, Errors, Infos, SavePresets;

    Answer Confirm(QWidget *, const QString &text) override {
        Questions.push_back(text);
        // A question with no scripted answer fails the test but still returns Cancel, so the code
        // under test goes on as if the user declined.
        EXPECT_FALSE(Confirms.empty()) << "unexpected question: " << text.toStdString();
        if (Confirms.empty())
            return Cancel;
        Answer a = Confirms.front();
        Confirms.pop_front();
        return a;
    }
    void Error(QWidget *, const QString &text) override { Errors.push_back(text); }
    // Shares the Confirm queue: only a scripted Yes gives true. No, Cancel or an empty queue give
    // false.
    bool WarningYesNo(QWidget *parent, const QString &text) override {
        return Confirm(parent, text) == Yes;
    }
    void Information(QWidget *, const QString &text) override { Infos.push_back(text); }
    QString OpenFileName(QWidget *, const QString &, const QString &) override {
        if (OpenNames.empty())
            return QString();
        QString n = OpenNames.front();
        OpenNames.pop_front();
        return n;
    }
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &preset,
                         int &filterIndex) override {
        // The offered name is recorded even when no answer is queued, so a test can check it after
        // the dialog was declined.
        SavePresets.push_back(preset);
        if (SaveNames.empty())
            return QString();
        Save s = SaveNames.front();
        SaveNames.pop_front();
        // The scripted filter index goes back to the caller, as if chosen in the dialog. For
        // example, {path, 1} selects filter 1.
        filterIndex = s.Filter;
        return s.Name;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &value) override {
        if (Inputs.empty())
            return false;
        auto [ok, v] = Inputs.front();
        Inputs.pop_front();
        // A declined input leaves value as the caller set it. Only an accepted answer overwrites
        // it.
        if (ok)
            value = v;
        return ok;
    }
    int Exec(QDialog *dialog) override { return OnExec ? OnExec(dialog) : QDialog::Rejected; }
};

// Opens the menu bar's menu `title` with the mouse and clicks its item `item`.
inline void ClickMenuItem(QMainWindow *window, const QString &title, QAction *item) {
    // Finds the menu bar entry whose text equals title. When several match, the last one wins
    // because the loop does not stop at the first.
    QMenuBar *bar = window->menuBar();
    QAction *entry = nullptr;
    for (QAction *a : bar->actions())
        if (a->text() == title)
            entry = a;
    ASSERT_TRUE(entry) << title.toStdString();
    const QPoint at = bar->actionGeometry(entry).center();
    // The pointer moves before the click, as a real mouse does, so the bar sees hover and press at
    // the same spot.
    QTest::mouseMove(bar, at);
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    QMenu *menu = entry->menu();
    // Waits up to 100 times 10 ms, about one second, for the menu to open.
    for (int i = 0; i < 100 && !menu->isVisible(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(menu->isVisible()) << title.toStdString() << " did not open";
    const QRect r = menu->actionGeometry(item);
    ASSERT_TRUE(r.isValid()) << item->objectName().toStdString() << " is not in the menu";
    QTest::mouseMove(menu, r.center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, r.center());
    // Clicking a command item closes the menu.
    EXPECT_FALSE(menu->isVisible());
}

// Clicks the items of the path in an open menu with the mouse, opening each submenu on the
// way, as a person does; the last item is the command.
inline void ClickMenuItems(QMenu *menu, const QStringList &path) {
    // For each text in the path, waits until the current menu is shown, then clicks its last
    // visible item with that text. The item must also be enabled, so a disabled command fails
    // instead of being silently skipped.
    for (const QString &text : path) {
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }))
            << "the menu holding " << text.toStdString() << " did not open";
        QAction *item = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == text && a->isVisible())
                item = a;
        ASSERT_TRUE(item) << text.toStdString() << " is not in the menu";
        ASSERT_TRUE(item->isEnabled()) << text.toStdString() << " is disabled";
        QTest::mouseMove(menu, menu->actionGeometry(item).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        // An item with a submenu opens it on the click, and the next text is looked up in that
        // submenu.
        if (item->menu())
            menu = item->menu();
    }
}

// Opens a menu of the window's menu bar with the mouse and clicks through the path.
inline void ClickMenuPath(QMainWindow *window, const QStringList &path) {
    // path.front() is the menu bar title and the rest is passed to ClickMenuItems. The path must
    // not be empty, since front() is taken unchecked.
    QMenuBar *bar = window->menuBar();
    QAction *top = nullptr;
    for (QAction *a : bar->actions())
        if (a->text() == path.front())
            top = a;
    ASSERT_TRUE(top) << path.front().toStdString() << " is not in the menu bar";
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    ClickMenuItems(top->menu(), path.mid(1));
}

// Each test starts without settings files and works in a folder of its own.
class DesignerWindowTest : public ::testing::Test {
protected:
    // The settings files live beside the program, not in the temporary folder. They are removed so
    // that one test's saved units, zoom or name do not leak into the next.
    void SetUp() override {
        QFile::remove(QString::fromStdString(ProgramFile("designer.dat")));
        QFile::remove(QString::fromStdString(ProgramFile("defaults.dat")));
        ASSERT_TRUE(dir.isValid());
    }
    QString Path(const QString &name) const { return dir.filePath(name); }
    // A form with n text objects on its one page.
    QString MakeForm(const QString &name, int n = 2) {
        TKPEngine e;
        for (int i = 0; i < n; ++i) {
            TKPText *t = e.Pages(0)->AddText();
            t->SetText("Text " + std::to_string(i));
            t->SetLeft(10 + 20 * i);
        }
        QString p = Path(name);
        SaveFormFile(e, p.toStdString());
        return p;
    }
    std::unique_ptr<TfmKPDesigner> MakeWindow() {
        // Every window made in one test shares the fixture's prompts. Queued answers and recorded
        // errors therefore carry across windows, and the error counts add up.
        auto w = std::make_unique<TfmKPDesigner>();
        w->SetPrompts(&prompts);
        return w;
    }
    static TStringList ReadSettings() { return LoadSettingsFile(ProgramFile("designer.dat")); }

    // QTemporaryDir deletes the folder and the forms in it when the fixture is destroyed.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
};

} // namespace pressel::test
