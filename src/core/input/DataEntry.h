// The data entry window without its window: the two-column grid of every text and barcode
// object of a form (name, value), loaded from the form, cleared, written back into the
// objects by name, and the result of the text edit dialog.
#pragma once
#include "kpclasses/KPEngine.h"

#include <string>
#include <vector>

namespace pressel {

struct TDataEntryRow {
    std::string Name;  // column 0: the object's ShowName (system code page)
    std::string Value; // column 1: its Text
    bool operator==(const TDataEntryRow &) const = default;
};

class TDataEntryGrid {
public:
    // Row 0 is the header: "所有待录入项目" and "请录入" (system code page).
    TDataEntryGrid();

    std::vector<TDataEntryRow> Rows;

    int RowCount() const { return static_cast<int>(Rows.size()); }
    // The header and one empty row, then every text and barcode object of every page in
    // order, one a row from row 1 (an empty form keeps the one empty row).
    void Load(const TKPForm &form);
    // Every text and barcode object takes column 1 of the first row whose column 0 equals
    // its name, letter case ignored; a match on the header row, or none, leaves it as it
    // is. The engine reports the change once.
    void WriteBack(TKPEngine &engine) const;
    // Empties column 1 of every row but the header; the names stay.
    void ClearAll();
};

// The text edit dialog's result: the edited text for OK, the initial text otherwise.
inline std::string EditDialogResult(bool ok, const std::string &initial,
                                    const std::string &edited) {
    return ok ? edited : initial;
}

} // namespace pressel
