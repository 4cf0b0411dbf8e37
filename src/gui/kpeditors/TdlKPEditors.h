// The property editors window: one modal window with five pages of which one shows per
// use: strings, tab order, picture, and the field link list and tree. The caller writes
// back what the page holds when the window closes with OK.
#pragma once
#include "picture/Picture.h"
#include "kpeditors/PictureImport.h"
#include "kpeditors/TabOrderList.h"
#include "text/StringList.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace pressel {

class TDesignerPrompts;
class TKPDesignerLogic;
class TKorvanStream;
class TLinkTreeView;

enum TEditorPage { epStrings, epTabOrder, epPicture, epLinkList, epLinkTree };

class TdlKPEditors : public QDialog {
    Q_OBJECT
public:
    explicit TdlKPEditors(QWidget *parent = nullptr);

    // Set by the caller before each use.
    std::string PropName, PropType;
    TKPDesignerLogic *Designer = nullptr;    // the tab order page's design surface
    std::vector<TKorvanStream *> ObjectList; // what Apply of the strings page writes
    TStringList LinkLines;
    // Questions and file dialogs (not owned; the real Qt ones unless replaced).
    void SetPrompts(TDesignerPrompts *prompts) { prompts_ = prompts; }
    TDesignerPrompts &Prompts() const { return *prompts_; }

    // Shows that page alone with its caption and focus; Run also runs the window modally.
    void ShowPage(TEditorPage page);
    int Run(TEditorPage page);
    TEditorPage Page() const { return page_; }

    // Strings page: the memo as document text, each line followed by CR LF.
    void SetStringsText(const std::string &text);
    std::string StringsText() const;
    void ApplyStrings();
    void LoadStrings();
    void SaveStrings();

    // Tab order page (see TTabOrderList): mode 0 fills, 1 to 3 sort.
    void FillTabList(int mode);
    void ApplyTabOrder();
    const TTabOrderList &TabList() const { return tabList_; }
    void MoveTabEntry(int delta);

    // Picture page.
    const TPictureChoice &Picture() const { return picture_; }
    void SetPicture(const TPicture &picture);
    // Loads a file into the page; a file that is not a readable picture leaves the page
    // as it was and says "Invalid picture data".
    bool LoadPictureFile(const QString &fileName);
    void LoadPicture();
    void SavePicture();
    void ClearPicture();

    // Field link list page: fills from LinkLines and selects the line equal to link.
    void ShowLinkList(const std::string &link);
    // The selected line of the list, nothing selected: false.
    bool SelectedListLink(std::string &link) const;
    void LoadLinkList();

    // Link tree page: rebuilds the tree from LinkLines and selects link.
    void ShowLinkTree(const std::string &link);
    std::string LinkBoxText() const;
    void LoadLinkTree();
    void SearchLinkTree();

    QPlainTextEdit *Memo() const { return memo_; }
    QListWidget *TabListBox() const { return tabBox_; }
    QLabel *PictureView() const { return pictureView_; }
    QListWidget *LinkList() const { return linkList_; }
    TLinkTreeView *LinkTree() const { return linkTree_; }
    QLineEdit *LinkBox() const { return linkBox_; }
    QPushButton *Button(const QString &objectName) const;

private:
    QWidget *BuildStringsPage();
    QWidget *BuildTabOrderPage();
    QWidget *BuildPicturePage();
    QWidget *BuildLinkListPage();
    QWidget *BuildLinkTreePage();
    QPushButton *AddButton(QWidget *page, const char *name, const QString &caption);
    void ShowTabList(int highlight);
    void ShowPicture();
    bool AskTextFile(const QString &filter, TStringList &lines);
    void Guard(const std::function<void()> &f);

    TDesignerPrompts *prompts_;
    TEditorPage page_ = epStrings;
    QStackedWidget *pages_ = nullptr;
    QPlainTextEdit *memo_ = nullptr;
    QListWidget *tabBox_ = nullptr;
    TTabOrderList tabList_;
    QLabel *pictureView_ = nullptr;
    QLabel *pictureInfo_ = nullptr;
    TPictureChoice picture_;
    QListWidget *linkList_ = nullptr;
    TLinkTreeView *linkTree_ = nullptr;
    QLineEdit *linkBox_ = nullptr;
};

} // namespace pressel
