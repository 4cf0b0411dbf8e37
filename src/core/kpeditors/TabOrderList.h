// The list of the tab order editor: the fields of one page in the order Tab visits them,
// its sorts and moves, and writing the order back into the fields.
#pragma once
#include <string>
#include <vector>

namespace pressel {

class TKPEngine;
class TKPPage;
class TKorvanStream;

class TTabOrderList {
public:
    // The suffix of an entry whose field is not active.
    static constexpr const char *kInactive = " (inactive)";

    std::vector<std::string> Entries;

    // Mode 0: the fields of the page in page order, then sorted by TabOrder (stable).
    void Fill(const TKPPage *page);
    // Mode 1: by Top x 10000 + Left (rows from the top, left to right within a row).
    void SortByPosition(const TKPEngine &engine);
    // Mode 2: the selected fields first, in selection order; the rest keep their order.
    void SortBySelection(const std::vector<TKorvanStream *> &selection);
    // Mode 3: inactive fields sink below the active ones; each group keeps its order.
    void ActiveFirst();
    // Exchanges the entry with its neighbour; false when there is none (or no entry).
    bool MoveUp(int index);
    bool MoveDown(int index);
    // Every entry's field gets TabOrder := its position (0 at the top). A name the form
    // does not know raises the engine's "was not found" error.
    void Apply(TKPEngine &engine) const;

    // The field name of an entry (the text before the first " (inactive)").
    static std::string FieldNameOf(const std::string &entry);
};

} // namespace pressel
