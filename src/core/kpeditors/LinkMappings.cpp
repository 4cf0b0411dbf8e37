// Mapping rows of the multi field link editor.
#include "kpeditors/LinkMappings.h"

#include "kpclasses/KPEngine.h"
#include "kpclasses/KPObject.h"
#include "text/CodePage.h"

namespace pressel {

// The search stops at the first equal line. With no link lines, every field that has a link is
// missing.
TLinkState TLinkMappings::StateOf(const TKPField &field, const TStringList &linkLines) {
    if (!field.FieldLink().empty()) {
        for (const std::string &line : linkLines.Lines)
            if (SameTextIgnoreCase(line, field.FieldLink()))
                return lsLinked;
        return lsMissing;
    }
    return field.Expression().empty() && !field.Active() ? lsMissing : lsLinked;
}

// Rows keep the engine's TKPField pointers, so Hook, Delete and ClearAll write to those fields
// directly. The rows are usable only while those fields exist.
void TLinkMappings::Build(const TKPEngine &engine, const TStringList &linkLines) {
    rows_.clear();
    for (TKPField *f : engine.AllFields())
        rows_.push_back(
            {f, f->FieldName(), f->FieldLink(), f->FieldParams(), StateOf(*f, linkLines)});
}

void TLinkMappings::Hook(int row, const std::string &link) {
    // at() throws std::out_of_range for a row outside 0 to Count()-1 before anything is changed.
    TLinkMapping &m = rows_.at(static_cast<size_t>(row));
    m.FieldLink = link;
    m.Field->SetFieldLink(link);
    m.State = lsLinked;
}

void TLinkMappings::Delete(int row) {
    TLinkMapping &m = rows_.at(static_cast<size_t>(row));
    m.FieldLink.clear();
    m.Field->SetFieldLink(std::string());
    m.State = lsMissing;
}

void TLinkMappings::ClearAll() {
    for (TLinkMapping &m : rows_) {
        m.FieldLink.clear();
        m.Field->SetFieldLink(std::string());
        m.State = lsMissing;
    }
}

} // namespace pressel
