// The property editors window: its pages, the strings page and the tab order page.
#include "kpeditors/TdlKPEditors.h"

#include "kpcontrols/KPDesignerLogic.h"
#include "common/Prompts.h"
#include "common/DocText.h"
#include "kpeditors/LinkTreeView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pressel {

namespace {
// One prompts object made on first use, which every editors window starts with.
TQtDesignerPrompts &QtPrompts() {
    static TQtDesignerPrompts prompts;
    return prompts;
}

struct TPageLook {
    const char *Caption;
};
// Captions are indexed by TEditorPage, so their order must match the enum and the order in which
// the constructor adds the pages; both link pages share a caption.
constexpr TPageLook kPages[] = {{"Korvan Strings Editor"},
                                {"Korvan TabOrder Editor"},
                                {"Korvan Picture Editor"},
                                {"Korvan FieldLink Editor"},
                                {"Korvan FieldLink Editor"}};

const char *kTextFilter = "Text Files|*.txt|All Files|*.*";
} // namespace

TdlKPEditors::TdlKPEditors(QWidget *parent) : QDialog(parent), prompts_(&QtPrompts()) {
    setObjectName(QStringLiteral("dlKPEditors"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(370, 335);
    pages_ = new QStackedWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pages_);
    // Added in TEditorPage order, because ShowPage uses the enum value directly as the stacked
    // widget's index.
    pages_->addWidget(BuildStringsPage());
    pages_->addWidget(BuildTabOrderPage());
    pages_->addWidget(BuildPicturePage());
    pages_->addWidget(BuildLinkListPage());
    pages_->addWidget(BuildLinkTreePage());
}

QPushButton *TdlKPEditors::AddButton(QWidget *page, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, page);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons are recognised by caption, with or without the & mnemonic: OK becomes the default
    // button and accepts, Cancel rejects, and any other caption gets no connection here.
    if (caption == QLatin1String("&OK") || caption == QLatin1String("OK")) {
        b->setDefault(true);
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
    } else if (caption == QLatin1String("&Cancel") || caption == QLatin1String("Cancel")) {
        connect(b, &QPushButton::clicked, this, &QDialog::reject);
    }
    return b;
}

QPushButton *TdlKPEditors::Button(const QString &objectName) const {
    // Searches only the visible page, so a button of that name on another page is not found.
    return pages_->currentWidget()->findChild<QPushButton *>(objectName);
}

// Keeps a std::exception from leaving a Qt slot by showing its text as an error; other exception
// types are not caught.
void TdlKPEditors::Guard(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        prompts_->Error(this, MessageText(e.what()));
    }
}

void TdlKPEditors::ShowPage(TEditorPage page) {
    page_ = page;
    pages_->setCurrentIndex(page);
    setWindowTitle(QString::fromLatin1(kPages[page].Caption));
    // Centres the window on the free area of its screen, or of the primary screen before it has
    // one; 370 x 335 on a 1920 x 1040 area at the origin puts its top-left at 775, 352.
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QWidget *focus = nullptr;
    switch (page) {
    case epStrings:
        focus = memo_;
        break;
    case epTabOrder:
        focus = tabBox_;
        break;
    case epPicture:
        // Button searches the current page, which was made current just above.
        focus = Button(QStringLiteral("btnPictureLoad"));
        break;
    case epLinkList:
        focus = linkList_;
        break;
    case epLinkTree:
        focus = linkBox_;
        break;
    }
    if (focus)
        focus->setFocus();
}

int TdlKPEditors::Run(TEditorPage page) {
    ShowPage(page);
    // Returns what the prompts object's Exec returns; callers compare it with QDialog::Accepted.
    return prompts_->Exec(this);
}

// ---- strings ----

QWidget *TdlKPEditors::BuildStringsPage() {
    auto *page = new QWidget;
    memo_ = new QPlainTextEdit(page);
    memo_->setObjectName(QStringLiteral("memo"));
    // No wrapping, and Tab goes into the text, so each line stays one line and tab characters can
    // be typed.
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setTabChangesFocus(false);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *buttons = new QHBoxLayout;
    QPushButton *apply = AddButton(page, "btnApply", QStringLiteral("&Apply"));
    QPushButton *load = AddButton(page, "btnStringsLoad", QStringLiteral("&Load"));
    QPushButton *save = AddButton(page, "btnStringsSave", QStringLiteral("&Save"));
    buttons->addWidget(apply);
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(AddButton(page, "btnStringsOK", QStringLiteral("&OK")));
    buttons->addWidget(AddButton(page, "btnStringsCancel", QStringLiteral("&Cancel")));
    connect(apply, &QPushButton::clicked, this, [this] { Guard([this] { ApplyStrings(); }); });
    connect(load, &QPushButton::clicked, this, [this] { Guard([this] { LoadStrings(); }); });
    connect(save, &QPushButton::clicked, this, [this] { Guard([this] { SaveStrings(); }); });
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo_);
    layout->addLayout(buttons);
    return page;
}

void TdlKPEditors::SetStringsText(const std::string &text) {
    memo_->setPlainText(DocText(text));
    memo_->moveCursor(QTextCursor::End);
}

std::string TdlKPEditors::StringsText() const {
    TStringList lines;
    // Passed through TStringList, so the result takes the list's own line form whatever breaks the
    // editor held.
    lines.SetText(DocString(memo_->toPlainText()));
    return lines.Text();
}

// Writes to every object without closing the window; BuildPropList runs first, as it does before
// the other name lookups.
void TdlKPEditors::ApplyStrings() {
    const std::string text = StringsText();
    for (TKorvanStream *o : ObjectList) {
        o->BuildPropList();
        o->SetStrByName(PropName, text);
    }
}

void TdlKPEditors::LoadStrings() {
    QString name = prompts_->OpenFileName(this, QStringLiteral("Open Text File"),
                                          QString::fromLatin1(kTextFilter));
    if (name.isEmpty())
        return;
    // Only the editor text changes; objects change on Apply or when the caller writes after OK.
    memo_->setPlainText(DocText(ReadFileBytes(FileNameBytes(name))));
}

void TdlKPEditors::SaveStrings() {
    int filter = 1;
    QString name = prompts_->SaveFileName(this, QStringLiteral("Save Text File"),
                                          QString::fromLatin1(kTextFilter), QString(), filter);
    if (name.isEmpty())
        return;
    WriteFileAtomic(FileNameBytes(name), StringsText());
}

// ---- tab order ----

QWidget *TdlKPEditors::BuildTabOrderPage() {
    auto *page = new QWidget;
    tabBox_ = new QListWidget(page);
    tabBox_->setObjectName(QStringLiteral("tabList"));
    auto *column = new QVBoxLayout;
    struct Row {
        const char *name, *caption, *hint;
        std::function<void()> action;
    };
    // Each row's action is copied into its own lambda, because rows is a local array that ends
    // with this function.
    const Row rows[] = {
        {"btnMoveUp", "Move &Up", "", [this] { MoveTabEntry(-1); }},
        {"btnMoveDown", "Move &Down", "", [this] { MoveTabEntry(1); }},
        {"btnSortPos", "Sort by &Pos", "Soft by object position (top,left)",
         [this] { FillTabList(1); }},
        {"btnSortSel", "Sort by &Sel", "Soft by order selected in form designer",
         [this] { FillTabList(2); }},
        {"btnActiveFirst", "&Active first", "", [this] { FillTabList(3); }},
    };
    for (const Row &r : rows) {
        QPushButton *b = AddButton(page, r.name, QString::fromLatin1(r.caption));
        b->setToolTip(QString::fromLatin1(r.hint));
        auto action = r.action;
        connect(b, &QPushButton::clicked, this, [this, action] { Guard(action); });
        column->addWidget(b);
    }
    column->addStretch();
    column->addWidget(AddButton(page, "btnTabOK", QStringLiteral("OK")));
    column->addWidget(AddButton(page, "btnTabCancel", QStringLiteral("Cancel")));
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabBox_, 1);
    layout->addLayout(column);
    return page;
}

void TdlKPEditors::ShowTabList(int highlight) {
    tabBox_->clear();
    for (const std::string &e : tabList_.Entries)
        tabBox_->addItem(DocText(e));
    // The highlight is kept only while it still indexes a row; otherwise no row is made current.
    if (highlight >= 0 && highlight < tabBox_->count())
        tabBox_->setCurrentRow(highlight);
}

void TdlKPEditors::FillTabList(int mode) {
    // Mode 0 refills from the designer's current page and highlights the first entry; 1 sorts by
    // position when there is a form engine, 2 by the designer's selection, 3 calls ActiveFirst.
    // Modes 1 to 3 keep the highlighted row number, not the entry, and without a designer they
    // only redraw.
    int highlight = tabBox_->currentRow();
    TKPEngine *engine = Designer ? Designer->FormEngine() : nullptr;
    switch (mode) {
    case 0:
        tabList_.Fill(Designer ? Designer->CurrentPage() : nullptr);
        highlight = tabList_.Entries.empty() ? -1 : 0;
        break;
    case 1:
        if (engine)
            tabList_.SortByPosition(*engine);
        break;
    case 2:
        if (Designer)
            tabList_.SortBySelection(Designer->Selection());
        break;
    case 3:
        tabList_.ActiveFirst();
        break;
    }
    ShowTabList(highlight);
}

void TdlKPEditors::MoveTabEntry(int delta) {
    int row = tabBox_->currentRow();
    // The list is redrawn only when MoveUp or MoveDown report a move.
    bool moved = delta < 0 ? tabList_.MoveUp(row) : tabList_.MoveDown(row);
    if (moved)
        ShowTabList(row); // the highlight stays at the same position
}

void TdlKPEditors::ApplyTabOrder() {
    // Without a designer or form engine nothing is applied.
    if (Designer && Designer->FormEngine())
        tabList_.Apply(*Designer->FormEngine());
}

} // namespace pressel
