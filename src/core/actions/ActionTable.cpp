/*
 * Keeps rows in registration order and answers every query by a linear scan; pointers Find returns
 * point into the row vector, so a later Add may invalidate them.
 */
#include "actions/ActionTable.h"

#include <set>

namespace pressel {

void TActionTable::Add(std::vector<TActionRow> rows) {
    for (TActionRow &row : rows)
        rows_.push_back(std::move(row));
}

const TActionRow *TActionTable::Find(std::string_view name) const {
    for (const TActionRow &row : rows_)
        if (name == row.Name)
            return &row;
    return nullptr;
}

std::vector<std::string> TActionTable::Enabled(TActionNeeds met, bool enabled) const {
    std::vector<std::string> names;
    for (const TActionRow &row : rows_)
        if (ActionEnabled(row.Needs, met) == enabled)
            names.emplace_back(row.Name);
    return names;
}

// Names compare by their text through string_view, and the first name met a second time is
// returned.
std::string TActionTable::DuplicateName() const {
    std::set<std::string_view> seen;
    for (const TActionRow &row : rows_)
        if (!seen.insert(row.Name).second)
            return row.Name;
    return {};
}

} // namespace pressel
