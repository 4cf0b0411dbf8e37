#include "input/DataEntry.h"

#include "kpclasses/KPObject.h"
#include "text/CodePage.h"

namespace pressel {

namespace {

// The text or barcode objects of the form in page order, each with its name and text.
template <class F> void ForEachEntryObject(const TKPForm &form, F f) {
    for (int p = 0; p < form.PageCount(); ++p) {
        const TKPPage *page = form.Pages(p);
        for (int i = 0; i < page->ObjectCount(); ++i) {
            TKPObject *o = page->Objects(i);
            if (o->Is<TKPText>())
                f(static_cast<TKPText *>(o));
            else if (o->Is<TKPBarCode>())
                f(static_cast<TKPBarCode *>(o));
        }
    }
}

} // namespace

TDataEntryGrid::TDataEntryGrid() {
    Rows = {{CodePage::System().FromUtf8("所有待录入项目"), CodePage::System().FromUtf8("请录入")},
            {}};
}

void TDataEntryGrid::Load(const TKPForm &form) {
    const TDataEntryRow header = Rows.front();
    Rows = {header, {}};
    size_t next = 1;
    ForEachEntryObject(form, [&](auto *o) {
        if (next == Rows.size())
            Rows.emplace_back();
        Rows[next++] = {o->ShowName(), o->Text()};
    });
}

void TDataEntryGrid::WriteBack(TKPEngine &engine) const {
    TKPForm *form = engine.Form();
    if (!form)
        return;
    engine.BeginUpdate();
    // Values typed in are no step of the design: the undo history takes them as they are.
    engine.Changes().Open({}, true);
    try {
        ForEachEntryObject(*form, [&](auto *o) {
            for (size_t r = 0; r < Rows.size(); ++r) {
                if (SameTextIgnoreCase(Rows[r].Name, o->ShowName())) {
                    if (r > 0)
                        o->SetText(Rows[r].Value);
                    return;
                }
            }
        });
    } catch (...) {
        engine.Changes().Close();
        engine.EndUpdate();
        throw;
    }
    engine.Changes().Close();
    engine.EndUpdate();
}

void TDataEntryGrid::ClearAll() {
    for (size_t r = 1; r < Rows.size(); ++r)
        Rows[r].Value.clear();
}

} // namespace pressel
