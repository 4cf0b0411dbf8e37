// The data entry window: every text and barcode object of the designer's form with its
// value in a two-column grid, typed in place or in the text edit dialog, written back
// into the form before it is previewed or printed. The rules live in TDataEntryGrid.
#pragma once
#include "input/DataEntry.h"
#include "common/Prompts.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <map>

class QAction;
class QLabel;
class QTableView;

namespace pressel {

class Tfrm_edit_dlg;
class TDataEntryDelegate;

// The grid as a table model: row 0 of the grid is the header, rows 1... the model's rows.
class TDataEntryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataEntryModel(TDataEntryGrid &grid, QObject *parent = nullptr)
        : QAbstractTableModel(parent), grid_(grid) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The grid changed as a whole.
    void Reset();

private:
    TDataEntryGrid &grid_;
};

class Tfrm_input : public QDialog {
    Q_OBJECT
public:
    // engine: the designer's engine, whose form is listed and filled (not owned).
    explicit Tfrm_input(TKPEngine *engine, QWidget *parent = nullptr);
    ~Tfrm_input() override;

    void SetPrompts(TDesignerPrompts *prompts) { prompts_ = prompts ? prompts : &qtPrompts_; }
    const TDataEntryGrid &Grid() const { return grid_; }
    QTableView *sg_all() const { return view_; }
    Tfrm_edit_dlg *EditDialog() const { return editDlg_; }
    QAction *Action(const QString &name) const;

    // Commands (each is the handler of its action).
    void PrintPreview();
    void Print();
    void ClearAll();
    void Reset();
    void Exit();
    // Opens the text edit dialog on the current row's value.
    void EditCurrent();
    // Writes an open in-place editor into the grid.
    void CommitEditor();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Guard(const std::function<void()> &f);
    void WriteBack();

    TKPEngine *engine_;
    TDataEntryGrid grid_;
    TDataEntryModel *model_;
    TDataEntryDelegate *delegate_;
    QTableView *view_;
    QLabel *heading_;
    Tfrm_edit_dlg *editDlg_;
    TQtDesignerPrompts qtPrompts_;
    TDesignerPrompts *prompts_ = &qtPrompts_;
    std::map<QString, QAction *> actions_;
};

} // namespace pressel
