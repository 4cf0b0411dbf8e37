// Tab order list: every sort is a stable bubble sort over the entries.
#include "kpeditors/TabOrderList.h"

#include "kpclasses/KPEngine.h"
#include "kpclasses/KPForm.h"
#include "kpclasses/KPObject.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace pressel {

namespace {

// Passes as many as there are entries; neighbours change places when the later one must
// come first, so equal keys keep their order.
void BubbleSort(std::vector<std::string> &entries,
                const std::function<int64_t(const std::string &)> &key) {
    // Each key is computed once, in entry order, before any swap, and then moves along with its
    // entry; Fill's key depends on this order of calls.
    std::vector<int64_t> keys;
    keys.reserve(entries.size());
    for (const std::string &e : entries)
        keys.push_back(key(e));
    for (size_t pass = 0; pass < entries.size(); ++pass)
        for (size_t i = 0; i + 1 < entries.size(); ++i)
            if (keys[i + 1] < keys[i]) {
                std::swap(keys[i], keys[i + 1]);
                std::swap(entries[i], entries[i + 1]);
            }
}

} // namespace

std::string TTabOrderList::FieldNameOf(const std::string &entry) {
    size_t at = entry.find(kInactive);
    return at == std::string::npos ? entry : entry.substr(0, at);
}

void TTabOrderList::Fill(const TKPPage *page) {
    Entries.clear();
    std::vector<int64_t> orders;
    if (page)
        for (int i = 0; i < page->ChildCount(); ++i)
            if (auto *f = dynamic_cast<TKPField *>(page->Child(i))) {
                // Inactive fields carry kInactive, so the list shows their state and ActiveFirst
                // can find them; FieldNameOf strips the suffix again.
                Entries.push_back(f->Active() ? f->FieldName() : f->FieldName() + kInactive);
                orders.push_back(f->TabOrder());
            }
    // The key ignores its entry and hands out orders[0], orders[1], … in call order. This matches
    // Entries because BubbleSort asks for every key in entry order before sorting.
    size_t n = 0;
    BubbleSort(Entries, [&](const std::string &) { return orders[n++]; });
}

void TTabOrderList::SortByPosition(const TKPEngine &engine) {
    BubbleSort(Entries, [&](const std::string &e) {
        TKPField *f = engine.FieldByName(FieldNameOf(e));
        // Example: Top 20 with Left 300 gives 200300, and Top 21 with Left 5 gives 210005, so the
        // lower row sorts after it whatever its Left, as long as Left stays below 10000.
        return int64_t(f->Top()) * 10000 + f->Left();
    });
}

void TTabOrderList::SortBySelection(const std::vector<TKorvanStream *> &selection) {
    // Going backwards and rotating each found entry to the front leaves the selection first, in
    // its own order. Selection A, B on entries X, B, A gives B, X, A, then A, B, X. Objects that
    // are not fields, or whose field is not listed, are skipped.
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        auto *f = dynamic_cast<TKPField *>(*it);
        if (!f)
            continue;
        auto e = std::find_if(Entries.begin(), Entries.end(), [&](const std::string &entry) {
            return FieldNameOf(entry) == f->FieldName();
        });
        if (e != Entries.end())
            std::rotate(Entries.begin(), e, e + 1);
    }
}

void TTabOrderList::ActiveFirst() {
    BubbleSort(Entries, [](const std::string &e) {
        return e.find("(inactive)") != std::string::npos ? 1 : 0;
    });
}

bool TTabOrderList::MoveUp(int index) {
    if (index <= 0 || index >= static_cast<int>(Entries.size()))
        return false;
    std::swap(Entries[index], Entries[index - 1]);
    return true;
}

bool TTabOrderList::MoveDown(int index) {
    if (index < 0 || index + 1 >= static_cast<int>(Entries.size()))
        return false;
    std::swap(Entries[index], Entries[index + 1]);
    return true;
}

void TTabOrderList::Apply(TKPEngine &engine) const {
    engine.BeginUpdate();
    try {
        for (size_t i = 0; i < Entries.size(); ++i)
            engine.FieldByName(FieldNameOf(Entries[i]))->SetTabOrder(static_cast<int32_t>(i));
    } catch (...) {
        engine.EndUpdate();
        throw;
    }
    engine.EndUpdate();
}

} // namespace pressel
