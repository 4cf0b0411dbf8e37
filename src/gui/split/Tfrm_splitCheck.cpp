// The batch window's CSV tab and its check: cutting comma-separated data with a header row,
// and the check run whose problems are listed in a window of their own, a double click
// showing the record of a problem.
#include "SplitFile/BatchCheck.h"
#include "SplitFile/CsvSplit.h"
#include "split/Tfrm_split.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pressel {

namespace {
// The separators of the tab's list, as CsvSeparatorFromName reads them.
const char *const kCsvSeparators[] = {",", ";", "Tab"};
} // namespace

// Builds the CSV tab. The list's order matches kCsvSeparators (0 comma, 1 semicolon, 2 tab), and
// the header-row box starts checked. The button triggers saCsvSplit, so the button, the menu and a
// recut all run the same handler.
QWidget *Tfrm_split::CreateCsvTab() {
    auto *tab = new QWidget;
    auto *layout = new QHBoxLayout(tab);
    layout->addWidget(new QLabel(QStringLiteral("分隔符")));
    ComboBox_csv_separator = new QComboBox;
    ComboBox_csv_separator->setObjectName(QStringLiteral("ComboBox_csv_separator"));
    ComboBox_csv_separator->addItems(
        {QStringLiteral("逗号 ,"), QStringLiteral("分号 ;"), QStringLiteral("制表符")});
    layout->addWidget(ComboBox_csv_separator);
    CheckBox_csv_header = new QCheckBox(QStringLiteral("首行为列名"));
    CheckBox_csv_header->setObjectName(QStringLiteral("CheckBox_csv_header"));
    CheckBox_csv_header->setChecked(true);
    layout->addWidget(CheckBox_csv_header);
    auto *button = new QPushButton(Action(QStringLiteral("saCsvSplit"))->text());
    button->setObjectName(QStringLiteral("Button_csvsplit"));
    connect(button, &QPushButton::clicked, Action(QStringLiteral("saCsvSplit")), &QAction::trigger);
    layout->addWidget(button);
    layout->addStretch(1);
    // A change of the separator or of the header row cuts anew while the tab is the rule.
    auto recut = [this] {
        if (run_.Rule().SplitType == kCsvSplitType)
            Action(QStringLiteral("saCsvSplit"))->trigger();
    };
    connect(ComboBox_csv_separator, &QComboBox::activated, this, recut);
    connect(CheckBox_csv_header, &QCheckBox::clicked, this, recut);
    return tab;
}

void Tfrm_split::CsvSplit() {
    // currentIndex is -1 when nothing is chosen; the clamp keeps the index inside kCsvSeparators,
    // so -1 reads as the comma.
    const int k = std::clamp(ComboBox_csv_separator->currentIndex(), 0, 2);
    try {
        run_.UseCsv(kCsvSeparators[k], CheckBox_csv_header->isChecked());
    } catch (...) {
        SelectTabForSplitType();
        throw;
    }
    RefreshItems();
    RefreshGrid();
    SelectTabForSplitType();
}

void Tfrm_split::ShowCsvRule() {
    const TSplitRule &rule = run_.Rule();
    if (rule.SplitType != kCsvSplitType)
        return;
    // A separator whose name is none of the three leaves the list as it was.
    const std::string name = CsvSeparatorName(rule.SplitSeparator);
    for (int k = 0; k < 3; ++k)
        if (name == kCsvSeparators[k])
            ComboBox_csv_separator->setCurrentIndex(k);
    CheckBox_csv_header->setChecked(rule.CsvHeader);
}

// Built once, on the first check. Qt::Window gives it a window of its own, owned by the batch
// window, and show() opens it without blocking the batch window.
void Tfrm_split::CreateCheckDialog() {
    CheckDialog = new QDialog(this, Qt::Window);
    CheckDialog->setObjectName(QStringLiteral("Dialog_check"));
    CheckDialog->setWindowTitle(QStringLiteral("检查数据"));
    auto *layout = new QVBoxLayout(CheckDialog);
    lb_check = new QLabel(CheckDialog);
    lb_check->setObjectName(QStringLiteral("lb_check"));
    layout->addWidget(lb_check);
    Table_check = new QTableWidget(0, 3, CheckDialog);
    Table_check->setObjectName(QStringLiteral("Table_check"));
    Table_check->setHorizontalHeaderLabels(
        {QStringLiteral("记录"), QStringLiteral("对象"), QStringLiteral("问题")});
    Table_check->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table_check->setSelectionMode(QAbstractItemView::SingleSelection);
    Table_check->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table_check->verticalHeader()->hide();
    Table_check->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(Table_check, 1);
    // The double click goes through Guard like the window's commands.
    connect(Table_check, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { Guard([this, row] { CheckRowActivated(row); }); });
    CheckDialog->resize(900, 400);
}

void Tfrm_split::CheckData() {
    if (!CheckDialog)
        CreateCheckDialog();
    // The rectangles the autosized texts have now stand for the form as laid out.
    TCheckLayout layout(*engine_);
    // The check covers the records between the start and stop boxes as they stand now.
    run_.SetStartRecord(SpinEdit_start->value());
    run_.SetStopRecord(SpinEdit_stop->value());
    std::vector<TCheckProblem> problems;
    TCheckResult result;
    // RunEnds runs on both paths, so a failing check still lets the displays see the form again.
    // GroupShown then redraws whatever group the check left current.
    target_.RunBegins(); // the displays see the form once, at the end
    try {
        result = CheckBatch(run_, *engine_, layout,
                            [&](const TCheckProblem &p) { problems.push_back(p); });
    } catch (...) {
        target_.RunEnds();
        throw;
    }
    target_.RunEnds();
    GroupShown();

    Table_check->setRowCount(static_cast<int>(problems.size()));
    for (int r = 0; r < static_cast<int>(problems.size()); ++r) {
        const TCheckProblem &p = problems[size_t(r)];
        // A problem spanning records 5 to 8 reads "5-8", and one on record 5 alone reads "5".
        // UserRole keeps the first record as a number for the double click.
        QString record = QString::number(p.FirstRecord);
        if (p.LastRecord > p.FirstRecord)
            record += QStringLiteral("-%1").arg(p.LastRecord);
        auto *recordItem = new QTableWidgetItem(record);
        recordItem->setData(Qt::UserRole, static_cast<qulonglong>(p.FirstRecord));
        Table_check->setItem(r, 0, recordItem);
        Table_check->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(p.Object)));
        Table_check->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(p.Problem)));
    }
    // The record and object columns fit their contents after filling, while the problem column
    // stretches over the rest.
    Table_check->resizeColumnToContents(0);
    Table_check->resizeColumnToContents(1);
    // %2 counts problems, not groups: two problems in one group of ten checked read as 10 and 2.
    lb_check->setText(problems.empty()
                          ? QStringLiteral("检查了 %1 组记录，没有发现问题").arg(result.Groups)
                          : QStringLiteral("检查了 %1 组记录，发现 %2 个问题（双击一行显示该记录）")
                                .arg(result.Groups)
                                .arg(problems.size()));
    CheckDialog->show();
    CheckDialog->raise();
}

void Tfrm_split::CheckRowActivated(int row) {
    QTableWidgetItem *item = Table_check->item(row, 0);
    if (!item)
        return;
    // The table's record numbers count from 1, and GoTo is given one less: record 5 calls GoTo(4).
    // A 0, or an item without the number, moves nothing.
    const size_t record = item->data(Qt::UserRole).toULongLong();
    if (record > 0)
        run_.GoTo(record - 1);
    // The batch window comes to the front so the record just shown is seen over the check window.
    raise();
    activateWindow();
}

} // namespace pressel
