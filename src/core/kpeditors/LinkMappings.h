// The mapping list of the multi field link editor: one row per field of the form with its
// link, and the commands that hook, delete and clear links. Links go to the fields at once.
#pragma once
#include "text/StringList.h"

#include <string>
#include <vector>

namespace pressel {

class TKPEngine;
class TKPField;

enum TLinkState { lsLinked = 2, lsMissing = 3 }; // the state image numbers

struct TLinkMapping {
    TKPField *Field = nullptr;
    std::string FieldName;
    std::string FieldLink;
    std::string FieldParams;
    TLinkState State = lsMissing;
};

class TLinkMappings {
public:
    // One row per field (all pages in order, fields in page order).
    void Build(const TKPEngine &engine, const TStringList &linkLines);
    const std::vector<TLinkMapping> &Rows() const { return rows_; }
    int Count() const { return static_cast<int>(rows_.size()); }

    // The state of a field: with a link, linked when some line equals it (any case); without
    // one, missing when the field has no expression and is not active.
    static TLinkState StateOf(const TKPField &field, const TStringList &linkLines);

    // Row gets link (and so does its field); its state becomes linked.
    void Hook(int row, const std::string &link);
    // Row and field lose their link; the state becomes missing.
    void Delete(int row);
    // Every row and field loses its link.
    void ClearAll();

private:
    std::vector<TLinkMapping> rows_;
};

} // namespace pressel
