/*
 * Builds a fixed-size window with the link tree on the left, a three-column mapping list on the
 * right and a column of tool buttons between them. Each button is driven by a QAction that is also
 * a context menu entry on the window, the tree and the list. FillLinks reads the link lines into
 * the tree, builds mappings_ from the engine and those lines, and gives each mapping one list row
 * at the same index. Every command that changes mappings_ then calls ShowRow for the rows it
 * touched, so list and mappings stay in step.
 */
#include "kplinkedit/TdlLinkEditor.h"

#include "kpclasses/KPEngine.h"
#include "common/Prompts.h"
#include "common/DocText.h"
#include "kpeditors/FieldLinks.h"
#include "kpeditors/LinkTreeView.h"
#include "kplistview/ListViewPrinter.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pressel {

namespace {

// The state images: a green tick for a linked field, a red cross for a missing link.
QIcon StateIcon(bool linked) {
    // A transparent 16x16 pixmap, so only the stroke covers the row's background.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(linked ? QColor(0, 128, 0) : QColor(192, 0, 0), 2.5));
    if (linked)
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    else {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(pm);
}

QLabel *BoldLabel(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TdlLinkEditor::TdlLinkEditor(TKPEngine *engine, TDesignerPrompts *prompts, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      engine_(engine), prompts_(prompts), linked_(StateIcon(true)), missing_(StateIcon(false)) {
    setObjectName(QStringLiteral("dlLinkEditor"));
    setWindowTitle(QStringLiteral("Multi Field Link Editor"));
    setFixedSize(528, 323);
    tree_ = new TLinkTreeView(this);
    tree_->setObjectName(QStringLiteral("linkTree"));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("mappingList"));
    list_->setColumnCount(3);
    list_->setHeaderLabels(
        {QStringLiteral("Field"), QStringLiteral("Field Link"), QStringLiteral("Params")});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setColumnWidth(0, 100);
    list_->setColumnWidth(1, 150);

    // One entry per command: object name, tooltip, menu caption, shortcut, standard icon and the
    // member to run; a null member leaves the action disabled, as for acAuto.
    struct Row {
        const char *name, *hint, *menu, *key;
        QStyle::StandardPixmap icon;
        void (TdlLinkEditor::*run)();
    };
    const Row rows[] = {
        {"acHook", "Hook selected field", "Add Mapping", "Ctrl+A", QStyle::SP_ArrowRight,
         &TdlLinkEditor::Hook},
        {"acDelete", "Delete mapping", "Delete Mapping", "Del", QStyle::SP_DialogDiscardButton,
         &TdlLinkEditor::DeleteMapping},
        {"acClear", "Clear all mappings", "Clear all links", "Ctrl+X", QStyle::SP_DialogResetButton,
         &TdlLinkEditor::ClearMappings},
        {"acFind", "Find Field", "Search for link", "Ctrl+F", QStyle::SP_FileDialogContentsView,
         &TdlLinkEditor::Find},
        {"acPrint", "Print Mappings", "Print Mappings", "Ctrl+P", QStyle::SP_DriveFDIcon,
         &TdlLinkEditor::PrintMappings},
        {"acAuto", "Auto hook by name", "Auto hook by name", "Ctrl+H", QStyle::SP_BrowserReload,
         nullptr},
    };
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    for (const Row &r : rows) {
        auto *a = new QAction(style()->standardIcon(r.icon), QString::fromLatin1(r.menu), this);
        a->setObjectName(QString::fromLatin1(r.name));
        a->setShortcut(QKeySequence(QString::fromLatin1(r.key)));
        a->setToolTip(QString::fromLatin1(r.hint));
        a->setShortcutContext(Qt::WindowShortcut);
        if (r.run) {
            auto run = r.run;
            // The member pointer is captured by value, and a std::exception thrown by the command
            // is shown as an error prompt instead of leaving the slot.
            connect(a, &QAction::triggered, this, [this, run] {
                try {
                    (this->*run)();
                } catch (const std::exception &e) {
                    prompts_->Error(this, MessageText(e.what()));
                }
            });
        } else {
            a->setEnabled(false);
        }
        // Adding the action to the window, the tree and the list lets its WindowShortcut work from
        // any of them and puts it into each one's ActionsContextMenu.
        addAction(a);
        tree_->addAction(a);
        list_->addAction(a);
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    setContextMenuPolicy(Qt::ActionsContextMenu);
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Double-clicking a tree node does the same as the hook command.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { Hook(); });

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(BoldLabel(QStringLiteral("Field Links"), this), 0, 0);
    grid->addWidget(BoldLabel(QStringLiteral("Mappings"), this), 0, 2);
    grid->addWidget(tree_, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(list_, 1, 2);
    // The tree and the mapping list share the free width 2:3; the button column takes only what it
    // needs.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(2, 3);
}

// Only direct children are searched, which is where the constructor puts every action.
QAction *TdlLinkEditor::Command(const QString &objectName) const {
    return findChild<QAction *>(objectName, Qt::FindDirectChildrenOnly);
}

// List rows are created empty and then filled by ShowRow, so row i of the list always shows
// mappings_.Rows()[i].
void TdlLinkEditor::FillLinks() {
    tree_->clear();
    ReadLinkLines(LinkFileName(), linkLines_);
    tree_->Fill(linkLines_);
    list_->clear();
    mappings_.Build(*engine_, linkLines_);
    for (int i = 0; i < mappings_.Count(); ++i) {
        new QTreeWidgetItem(list_);
        ShowRow(i);
    }
}

int TdlLinkEditor::ShowLinks() {
    FillLinks();
    // Centres the window on the primary screen; with no screen it stays where it is.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return prompts_->Exec(this);
}

// The row must exist in both mappings_ and the list. The state is also stored under Qt::UserRole
// so it can be read back from the item.
void TdlLinkEditor::ShowRow(int row) {
    const TLinkMapping &m = mappings_.Rows()[size_t(row)];
    QTreeWidgetItem *it = list_->topLevelItem(row);
    it->setText(0, DocText(m.FieldName));
    it->setText(1, DocText(m.FieldLink));
    it->setText(2, DocText(m.FieldParams));
    it->setIcon(0, m.State == lsLinked ? linked_ : missing_);
    it->setData(0, Qt::UserRole, int(m.State));
}

int TdlLinkEditor::SelectedRow() const {
    QTreeWidgetItem *it = list_->currentItem();
    // Returns -1 when there is no current item or the current item is not selected.
    return it && it->isSelected() ? list_->indexOfTopLevelItem(it) : -1;
}

// A node of 0 or less means no node or the root. After a hook the next row becomes current, so
// repeated hooks walk down the list; on the last row the selection stays.
void TdlLinkEditor::Hook() {
    int node = tree_->SelectedNode(), row = SelectedRow();
    if (node <= 0 || row < 0)
        return; // the root offers no link
    mappings_.Hook(row, tree_->LinkOfNode(node));
    ShowRow(row);
    if (row + 1 < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(row + 1));
}

void TdlLinkEditor::DeleteMapping() {
    int row = SelectedRow();
    if (row < 0)
        return;
    // The list row is kept and redrawn from mappings_ at the same index.
    mappings_.Delete(row);
    ShowRow(row);
}

void TdlLinkEditor::ClearMappings() {
    if (!prompts_->ConfirmYesNo(this, QStringLiteral("Clear all mappings?")))
        return;
    mappings_.ClearAll();
    // After ClearAll every row is redrawn, because each mapping may have changed.
    for (int i = 0; i < mappings_.Count(); ++i)
        ShowRow(i);
}

void TdlLinkEditor::Find() {
    tree_->Search(*prompts_);
}

// Columns are copied from the list header with their current widths. Each mapping becomes an item
// with its link as the first sub item, and the params are added only when they are not empty.
void TdlLinkEditor::PrintMappings() {
    TListView view;
    QTreeWidgetItem *header = list_->headerItem();
    for (int c = 0; c < list_->columnCount(); ++c)
        view.Columns.push_back({DocString(header->text(c)), list_->columnWidth(c), kpLeft});
    for (const TLinkMapping &m : mappings_.Rows()) {
        TListItem item{m.FieldName, {m.FieldLink}};
        if (!m.FieldParams.empty())
            item.SubItems.push_back(m.FieldParams);
        view.Items.push_back(std::move(item));
    }
    const QFont f = list_->font();
    view.Font.Name = DocString(f.family());
    // Point size is converted to a negative pixel height at 96 dpi: 9 pt gives -9*96/72 = -12.
    // std::max keeps it at least 1 pt when pointSize is -1 for a pixel-sized font, which gives
    // -96/72 = -1.
    view.Font.Height = -std::max(1, f.pointSize()) * 96 / 72;
    TkpListViewPrinter::PrintListView(view, "Form Reporter", false);
}

} // namespace pressel
