/*
 * Runs the data entry window: a two-column table over a grid of name and value rows loaded from
 * the engine's form, an in-place editor on the current cell, an edit dialog for whole values, and
 * buttons for preview, print, clear, reset and exit. The model shows the grid's rows after the
 * first, and the first supplies the column headings. Commands write the open editor into the grid
 * first (CommitEditor), and the print commands then write the grid back to the engine. Every
 * command and edit request runs inside Guard, which turns errors into error messages.
 */
#include "input/Tfrm_input.h"

#include "input/Tfrm_edit_dlg.h"
#include "kpclasses/Print.h"
#include "print/QtPrintDialog.h"
#include "common/DocText.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace pressel {

namespace {
// The grid's colours as the platform numbers them (red in the low byte).
QColor GridColor(uint32_t c) {
    // The low byte gives red, the next green and the third blue; the top byte is not used. e.g.
    // 0x0000FF is pure red.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
constexpr uint32_t kCellColor = 10156772;
constexpr uint32_t kFixedColor = 10467767;
} // namespace

// The in-place editor of the grid: remembers the open editor so that a command can write
// it into the grid first, and turns Enter and a double click in it into the edit dialog.
class TDataEntryDelegate : public QStyledItemDelegate {
public:
    // Parented to the window, which deletes it.
    explicit TDataEntryDelegate(Tfrm_input *window) : QStyledItemDelegate(window) {}
    // Set by the window; called after Enter or a double click in the editor.
    std::function<void()> OnEditRequest;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Remembers the editor and its cell; the members are mutable because Qt calls these
        // methods as const.
        editor_ = editor;
        index_ = index;
        return editor;
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override {
        // Forgets only the editor it remembers, so an older editor destroyed late does not clear a
        // newer one.
        if (editor == editor_)
            editor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    // An editor the user did not type into leaves the cell as it is (a value of several
    // lines keeps its line breaks).
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override {
        // isModified is set by the user's edits, not by the text the editor was filled with.
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && !line->isModified())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    void Commit(QAbstractItemModel *model) {
        // Writes the open editor into the model without closing it; does nothing when no editor is
        // open or its cell is gone, e.g. after a model reset.
        if (editor_ && index_.isValid())
            setModelData(editor_, model, index_);
    }

protected:
    // Qt installs this filter on each editor it creates. Plain Enter or a double click there
    // commits the typed text and then asks for the edit dialog; returning true keeps Enter from
    // closing the editor.
    bool eventFilter(QObject *object, QEvent *event) override {
        const bool enter = event->type() == QEvent::KeyPress &&
                           (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter) &&
                           static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier;
        if (enter || event->type() == QEvent::MouseButtonDblClick) {
            if (auto *w = qobject_cast<QWidget *>(object))
                emit commitData(w);
            if (OnEditRequest)
                OnEditRequest();
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // The guarded pointer reads null once the editor widget is deleted.
    mutable QPointer<QWidget> editor_;
    mutable QPersistentModelIndex index_;
};

// The model.

int TDataEntryModel::rowCount(const QModelIndex &parent) const {
    // Row 0 of the grid holds the column headings, so table row r is grid row r + 1; e.g. a grid
    // of 5 rows gives 4 table rows.
    return parent.isValid() ? 0 : grid_.RowCount() - 1;
}

int TDataEntryModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TDataEntryModel::data(const QModelIndex &index, int role) const {
    // Rows past the end of the grid give no data.
    if (!index.isValid() || index.row() + 1 >= grid_.RowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const TDataEntryRow &r = grid_.Rows[index.row() + 1];
        return DocText(index.column() == 0 ? r.Name : r.Value);
    }
    // Every cell gets the same background colour.
    if (role == Qt::BackgroundRole)
        return GridColor(kCellColor);
    return {};
}

QVariant TDataEntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // Both headings come from grid row 0: its Name over column 0 and its Value over column 1.
    if (orientation == Qt::Horizontal && section >= 0 && section < 2)
        return DocText(section == 0 ? grid_.Rows[0].Name : grid_.Rows[0].Value);
    return {};
}

bool TDataEntryModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() + 1 >= grid_.RowCount())
        return false;
    // Column 0 writes the row's Name, column 1 its Value, in the document's text; dataChanged
    // makes the view repaint the cell.
    TDataEntryRow &r = grid_.Rows[index.row() + 1];
    (index.column() == 0 ? r.Name : r.Value) = DocString(value.toString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TDataEntryModel::flags(const QModelIndex &index) const {
    // Both columns are editable, the names as well as the values.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                           : Qt::NoItemFlags;
}

void TDataEntryModel::Reset() {
    // Tells the view the whole grid changed; it reloads every row, and persistent indexes such as
    // the delegate's become invalid.
    beginResetModel();
    endResetModel();
}

// The window.

Tfrm_input::Tfrm_input(TKPEngine *engine, QWidget *parent) : QDialog(parent), engine_(engine) {
    setObjectName(QStringLiteral("frm_input"));
    setWindowTitle(QStringLiteral("录入"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto *layout = new QVBoxLayout(this);
    heading_ = new QLabel(QStringLiteral("单 张 套 表 录 入"), this);
    heading_->setObjectName(QStringLiteral("Label1"));
    heading_->setAlignment(Qt::AlignCenter);
    QFont big = heading_->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    heading_->setFont(big);
    layout->addWidget(heading_);

    // The model holds a reference to grid_, a member of the window; the destructor deletes the
    // model first for that reason.
    model_ = new TDataEntryModel(grid_, this);
    delegate_ = new TDataEntryDelegate(this);
    delegate_->OnEditRequest = [this] {
        // After the key or click is done, so the in-place editor is settled.
        QTimer::singleShot(0, this, [this] { Guard([this] { EditCurrent(); }); });
    };
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("sg_all"));
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    view_->setEditTriggers(QAbstractItemView::AllEditTriggers); // the editor is always shown
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setHighlightSections(false);
    view_->setColumnWidth(0, 256);
    view_->setColumnWidth(1, 539);
    view_->horizontalHeader()->setStretchLastSection(true);
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, GridColor(kCellColor));
    view_->setPalette(pal);
    view_->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; padding: 3px; "
                       "border: 1px solid gray; }")
            .arg(GridColor(kFixedColor).name()));
    // The window filters the view's keys itself, so Enter on a cell with no editor open also opens
    // the edit dialog.
    view_->installEventFilter(this);
    connect(view_, &QAbstractItemView::doubleClicked, this,
            [this] { Guard([this] { EditCurrent(); }); });
    layout->addWidget(view_, 1);

    // Each entry makes one action, kept by name for Action(), and one button that triggers it; the
    // handler runs inside Guard.
    struct Row {
        const char *Name, *Caption;
        void (Tfrm_input::*Handler)();
    };
    static const Row rows[] = {{"paPreview", "打印预览", &Tfrm_input::PrintPreview},
                               {"paPrint", "打印", &Tfrm_input::Print},
                               {"eaClearAll", "清空录入", &Tfrm_input::ClearAll},
                               {"eaReset", "复位", &Tfrm_input::Reset},
                               {"eaExit", "退出(&X)", &Tfrm_input::Exit}};
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const Row &r : rows) {
        auto *a = new QAction(QString::fromUtf8(r.Caption), this);
        a->setObjectName(QString::fromLatin1(r.Name));
        addAction(a);
        // Keyed by object name, e.g. "paPrint"; Action() returns null for any other name.
        actions_[a->objectName()] = a;
        auto handler = r.Handler;
        connect(a, &QAction::triggered, this,
                [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
        auto *b = new QPushButton(a->text(), this);
        b->setObjectName(QStringLiteral("btn_") + a->objectName());
        // No button becomes the default, so Enter in the table is not taken by a button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // One edit dialog, made once and reused for every cell.
    editDlg_ = new Tfrm_edit_dlg(this);
    resize(840, 560);
}

Tfrm_input::~Tfrm_input() {
    // The filter goes first, so deleting the view sends no more events to the window being
    // destroyed.
    view_->removeEventFilter(this);
    // The view and the model read the grid until they are gone: they go first.
    delete view_;
    delete model_;
}

QAction *Tfrm_input::Action(const QString &name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void Tfrm_input::Guard(const std::function<void()> &f) {
    // EPrintError is caught first to show its Describe() text; any other std::exception shows
    // what(); other exception types are not caught here.
    try {
        f();
    } catch (const EPrintError &e) {
        prompts_->Error(this, MessageText(e.Describe()));
    } catch (const std::exception &e) {
        prompts_->Error(this, MessageText(e.what()));
    }
}

void Tfrm_input::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only a show asked for by the program, not one the window system sends, reloads the grid from
    // the form.
    if (!event->spontaneous()) {
        Guard([this] { Reset(); });
        view_->setFocus();
        const QModelIndex current = view_->currentIndex(); // its editor is always shown
        // Opens an editor on the current cell when none is open yet.
        if (current.isValid() && !view_->indexWidget(current))
            view_->edit(current);
    }
}

bool Tfrm_input::eventFilter(QObject *watched, QEvent *event) {
    // Enter on the view itself, with no editor in the focus, opens the edit dialog for the current
    // cell.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            k->modifiers() == Qt::NoModifier) {
            Guard([this] { EditCurrent(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_input::CommitEditor() {
    delegate_->Commit(model_);
}

void Tfrm_input::WriteBack() {
    // The open editor into the grid, then the grid into the engine, so a preview or print includes
    // text still being typed.
    CommitEditor();
    grid_.WriteBack(*engine_);
}

void Tfrm_input::PrintPreview() {
    WriteBack();
    engine_->Preview();
}

void Tfrm_input::Print() {
    WriteBack();
    EnsureCurrentPrinter();
    engine_->Print();
}

void Tfrm_input::ClearAll() {
    // The open editor's text reaches the grid before the grid is cleared; the reset then reloads
    // the view.
    CommitEditor();
    grid_.ClearAll();
    model_->Reset();
}

void Tfrm_input::Reset() {
    const QModelIndex current = view_->currentIndex();
    grid_.Load(*engine_->Form());
    model_->Reset();
    // Keeps the current row across the reload, always on the value column; row 0 when nothing was
    // current.
    view_->setCurrentIndex(model_->index(current.isValid() ? current.row() : 0, 1));
}

void Tfrm_input::Exit() {
    close();
}

void Tfrm_input::EditCurrent() {
    QModelIndex current = view_->currentIndex();
    if (!current.isValid())
        return;
    CommitEditor();
    // Table row to grid row, past the heading row.
    const int row = current.row() + 1;
    editDlg_->InitialText = grid_.Rows[row].Value;
    // Exec blocks until the dialog closes; ResultText then holds the edited or the initial text.
    prompts_->Exec(editDlg_);
    grid_.Rows[row].Value = editDlg_->ResultText;
    const QModelIndex cell = model_->index(current.row(), 1);
    // The grid was changed directly, not through setData, so the view is told about the value cell
    // here.
    emit model_->dataChanged(cell, cell);
}

} // namespace pressel
