// The user manual in a window of the program (帮助): the pages with their pictures, back and
// forward through the pages seen, and a find field. F1 in any window shows the manual's
// section about that window; no web browser is needed.
#pragma once
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QTextBrowser;

namespace pressel {

class Tfrm_help : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_help(QWidget *parent = nullptr);

    // Shows the manual at a section (an anchor of the contents page; empty: its top).
    void ShowTopic(const QString &topic);
    QTextBrowser *Browser() const { return browser_; }
    QLineEdit *FindEdit() const { return find_; }
    // Finds the next (or previous) place of the text, going round at the end; false, and
    // the window says so, when the manual does not hold it.
    bool Find(const QString &text, bool backward = false);

private:
    void UpdateTitle();

    QTextBrowser *browser_;
    QLineEdit *find_;
    QLabel *found_;
};

// The manual's contents page: installed beside the program (share/pressel/help), else in
// the sources; empty when neither is there.
QString HelpContentsFile();
// The manual's section about a window (its anchor on the contents page): the window's own
// class, else the window it belongs to; empty for the top of the manual.
QString HelpTopicFor(const QWidget *window);
// Shows the one help window at the section about `from` and brings it to the front. While
// a modal window runs, the help window belongs to it, so that it can be used meanwhile.
Tfrm_help *ShowHelp(QWidget *from);
Tfrm_help *ShowHelpTopic(const QString &topic);
// The help window shown last; nullptr before the first.
Tfrm_help *HelpWindow();
// Makes F1 in every window of the program show its section of the manual (a window with
// an F1 command of its own, the designer, shows it through that command).
void InstallHelpKey();

} // namespace pressel
