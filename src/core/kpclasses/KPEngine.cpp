/*
 * Owns one form, which is the root of its pages, objects and fields, and the change channel that
 * the form's edits report to. It also keeps the display listeners and free notifications of those
 * that follow the engine. Field access walks the pages' direct children in page order on each
 * call. Bulk operations wrap their edits in BeginUpdate and EndUpdate, so listeners get one
 * gathered report. The engine's published properties come from a static table, and the form
 * travels in the engine's stream as a binary FormData property through WriteExtra and ReadExtra.
 */
#include "kpclasses/KPEngine.h"

#include <algorithm>
#include <unordered_map>

#include "base/Errors.h"
#include "korvanstream/ComponentStream.h"
#include "korvanstream/PictureShare.h"
#include "korvanstream/PropBuilder.h"
#include "kpclasses/FormFiles.h"
#include "text/CodePage.h"

namespace pressel {

namespace {
const std::vector<TPropInfo> &EngineProps() {
    using E = PropsOf<TKPEngine>;
    // Built on the first call and shared afterwards.
    static const std::vector<TPropInfo> props = [] {
        std::vector<TPropInfo> v;
        TPropInfo form;
        form.Name = "Form";
        form.Kind = tkClass;
        form.Type = &types::Picture; // a class-typed property: never listed, never stored
        form.Stored = srNever;
        v.push_back(form);
        v.push_back(WithDefault(E::Ord("RulerUnits", types::RulerUnits, &TKPEngine::RulerUnits,
                                       &TKPEngine::SetRulerUnits),
                                kpInches));
        v.push_back(WithDefault(E::Ord("PaintOptions", types::PaintOptions,
                                       &TKPEngine::PaintOptions, &TKPEngine::SetPaintOptions),
                                kDefaultPaintOptions));
        v.push_back(WithDefault(E::Ord("PreviewOptions", types::PreviewOptions,
                                       &TKPEngine::PreviewOptions, &TKPEngine::SetPreviewOptions),
                                kDefaultPreviewOptions));
        v.push_back(
            E::Str("PreviewCaption", &TKPEngine::PreviewCaption, &TKPEngine::SetPreviewCaption));
        v.push_back(E::Str("PrintJob", &TKPEngine::PrintJob, &TKPEngine::SetPrintJob));
        v.push_back(E::Str("PreviewZoom", &TKPEngine::PreviewZoom, &TKPEngine::SetPreviewZoom));
        v.push_back(
            E::Bool("WantExceptions", &TKPEngine::WantExceptions, &TKPEngine::SetWantExceptions));
        v.push_back(
            E::Bool("StoreAllFields", &TKPEngine::StoreAllFields, &TKPEngine::SetStoreAllFields));
        v.push_back(E::Str("Version", &TKPEngine::Version, &TKPEngine::SetVersion));
        // Each event is a method-kind property that is never stored.
        for (const char *ev :
             {"OnChange", "OnDimChange", "OnPreviewCreateControl", "OnPreviewDestroyControl",
              "OnPreviewPageCount", "OnPreviewPageShow"}) {
            TPropInfo e;
            e.Name = ev;
            e.Kind = tkMethod;
            e.Type = &types::Method;
            e.Stored = srNever;
            v.push_back(e);
        }
        return v;
    }();
    return props;
}
} // namespace

const TClassInfo &TKPEngine::StaticClass() {
    static const TClassInfo info{"TKPEngine", nullptr, nullptr, &EngineProps};
    return info;
}

TKPEngine::TKPEngine() {
    // A gathered report names the form that is current when its scope closes.
    changes_.Whole = [this] { return static_cast<TKorvanStream *>(form_.get()); };
    // The handle lives as long as the engine; OnChange is read at each report, so it can be set or
    // cleared at any time.
    onChange_ = changes_.Subscribe([this](const TChangeReport &r) {
        if (OnChange)
            OnChange(this, r.Object, r.IsLoading);
    });
    // Called last, so the new form's first report reaches OnChange through the subscription just
    // made.
    NewForm();
}

TKPEngine::~TKPEngine() {
    // Reports made while the form is destroyed must not reach a half-destroyed engine.
    if (form_)
        form_->SetEngine(nullptr);
    // Moved out and the member cleared before the calls, so a notification that adds or removes
    // notifications does not touch the vector being walked; each is called once.
    auto notifications = std::move(freeNotifications_);
    freeNotifications_.clear();
    for (auto &n : notifications)
        n.second();
}

void TKPEngine::AddFreeNotification(const void *key, std::function<void()> notify) {
    // One notification per key: adding under a key already in use drops the old one and appends
    // the new one at the end.
    RemoveFreeNotification(key);
    freeNotifications_.emplace_back(key, std::move(notify));
}

void TKPEngine::RemoveFreeNotification(const void *key) {
    std::erase_if(freeNotifications_, [key](const auto &n) { return n.first == key; });
}

void TKPEngine::NewForm() {
    // The old form is detached before it is destroyed, so reports made during its destruction do
    // not reach this engine.
    if (form_)
        form_->SetEngine(nullptr);
    form_.reset();
    form_ = TKorvanStream::CreateRoot<TKPForm>();
    form_->SetEngine(this);
    // A new form starts with one page.
    AddPage();
    Change(form_.get(), false);
}

void TKPEngine::Change(TKorvanStream *aObject, bool isLoading) {
    // Told at once, or noted while an update scope is open.
    changes_.Report(aObject, isLoading);
}

void TKPEngine::AddDisplayListener(const void *key, TkpChangeEvent listener) {
    // The new subscription is made first; moving it over an existing handle resets that handle, so
    // a re-added key keeps one listener, which is now told after all earlier subscriptions.
    auto sub = changes_.Subscribe([this, l = std::move(listener)](const TChangeReport &r) {
        l(this, r.Object, r.IsLoading);
    });
    auto it = std::find_if(displayListeners_.begin(), displayListeners_.end(),
                           [key](const auto &l) { return l.first == key; });
    if (it != displayListeners_.end())
        it->second = std::move(sub);
    else
        displayListeners_.emplace_back(key, std::move(sub));
}

void TKPEngine::RemoveDisplayListener(const void *key) {
    // Destroying the handle unsubscribes its listener.
    std::erase_if(displayListeners_, [key](const auto &l) { return l.first == key; });
}

bool TKPEngine::HasDisplayListener(const void *key) const {
    return std::any_of(displayListeners_.begin(), displayListeners_.end(),
                       [key](const auto &l) { return l.first == key; });
}

TKPPage *TKPEngine::AddPage() {
    auto *page = TKorvanStream::Create<TKPPage>(form_.get());
    // Numbered by the page count read after the page is created under the form.
    page->SetPageName("Page " + std::to_string(PageCount()));
    TKPPage *first = Pages(0);
    // A first page named "Untitled Page" is renamed "Page 1" to match the numbering.
    if (first->PageName() == "Untitled Page")
        first->SetPageName("Page 1");
    return page;
}

int TKPEngine::PageCount() const {
    return form_->PageCount();
}

TKPPage *TKPEngine::Pages(int index) const {
    return form_->Pages(index);
}

int TKPEngine::PreviewPageCount() {
    int count = PageCount();
    // The handler is given the count, and whatever count holds afterwards is returned.
    if (OnPreviewPageCount)
        OnPreviewPageCount(this, count);
    return count;
}

TKPPage *TKPEngine::PreviewPage(int index) {
    if (OnPreviewPageShow) {
        // Starts at 0, so a handler that leaves it unset shows the first page.
        int actual = 0;
        OnPreviewPageShow(this, index, actual);
        return Pages(actual);
    }
    return Pages(index);
}

namespace {
// Only the direct children of each page are visited, pages in order; f returns false to stop the
// walk early.
template <class F> void ForEachField(const TKPForm *form, F f) {
    for (int i = 0; i < form->PageCount(); ++i) {
        TKPPage *page = form->Pages(i);
        for (int k = 0; k < page->ChildCount(); ++k)
            if (auto *fd = dynamic_cast<TKPField *>(page->Child(k)))
                if (!f(fd))
                    return;
    }
}
} // namespace

int TKPEngine::FieldCount() const {
    int n = 0;
    ForEachField(form_.get(), [&](TKPField *) {
        ++n;
        return true;
    });
    return n;
}

TKPField *TKPEngine::Fields(int index) const {
    TKPField *r = nullptr;
    int n = 0;
    ForEachField(form_.get(), [&](TKPField *f) {
        // Counts fields in walk order; an index below 0 or past the last field gives nullptr.
        if (n++ == index) {
            r = f;
            return false;
        }
        return true;
    });
    return r;
}

std::vector<TKPField *> TKPEngine::AllFields() const {
    std::vector<TKPField *> fields;
    ForEachField(form_.get(), [&](TKPField *f) {
        fields.push_back(f);
        return true;
    });
    return fields;
}

TKPField *TKPEngine::FindField(const std::string &name) const {
    TKPField *r = nullptr;
    ForEachField(form_.get(), [&](TKPField *f) {
        // Case-insensitive; the first match in walk order wins, and nullptr means none.
        if (SameTextIgnoreCase(f->FieldName(), name)) {
            r = f;
            return false;
        }
        return true;
    });
    return r;
}

TKPField *TKPEngine::FieldByName(const std::string &name) const {
    TKPField *f = FindField(name);
    if (!f)
        throw EKPError("Field \"" + name + "\" was not found");
    return f;
}

void TKPEngine::ClearData() {
    // One gathered report for all the cleared fields.
    BeginUpdate();
    ForEachField(form_.get(), [](TKPField *f) {
        f->SetData(std::string());
        return true;
    });
    EndUpdate();
}

void TKPEngine::StoreActiveFields() {
    BeginUpdate();
    ForEachField(form_.get(), [](TKPField *f) {
        // Each field is stored exactly when it is active.
        f->SetStore(f->Active());
        return true;
    });
    EndUpdate();
}

void TKPEngine::LoadFieldData(const TStringList &list) {
    pressel::LoadFieldData(*this, list);
}

void TKPEngine::SaveFieldData(TStringList &list) const {
    pressel::SaveFieldData(*this, list);
}

void TKPEngine::CopyForm() {
    form_->CopyToClipboard();
}

void TKPEngine::PasteForm() {
    NewForm();
    form_->PasteFromClipboard();
}

void TKPEngine::BeginUpdate() {
    // Reported before the scope opens: outside any scope this is told at once, and inside one it
    // is noted with the rest.
    Change(form_.get(), false);
    changes_.Open();
}

void TKPEngine::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate does nothing.
    changes_.Close();
}

void TKPEngine::Assign(TKPEngine *source) {
    if (!source)
        throw EKorvanError("Cannot assign a nil to a TKPEngine");
    // Written and read back at once, the copy sharing the pictures' bytes with the source.
    // The stream holds references into the share only: no listener may run (and write a
    // stream of its own) until it is gone, so the copy's changes are reported once, after.
    changes_.Open();
    try {
        // Declared before the stream, so the stream is destroyed first, as the comment above
        // requires.
        TPictureShare share;
        TMemoryStream m;
        source->Form()->SaveToStream(m);
        form_->Clear();
        m.Seek(0);
        form_->LoadFromStream(m);
    } catch (...) {
        // Drops the reports made while loading; anything pending before the assign stays pending.
        changes_.CloseQuietly();
        try {
            Change(nullptr, false); // what was read so far shows
        } catch (...) {
        }
        throw;
    }
    changes_.CloseQuietly();
    // One report with no object stands for the whole copy; inside an outer scope it is noted
    // instead.
    Change(nullptr, false);
}

void TKPEngine::CalculateExpressions() {
    std::vector<std::string> names;
    std::vector<TKPField *> fields;
    bool any = false;
    ForEachField(form_.get(), [&](TKPField *f) {
        names.push_back(AsciiLower(f->FieldName()));
        fields.push_back(f);
        any = any || !f->Expression().empty();
        return true;
    });
    // With no expression anywhere, no scope is opened and nothing is reported.
    if (!any)
        return;
    // Names are looked up in a table, so that a form with many computed fields costs
    // linear time; the first field of a name wins, as FieldByName finds it.
    std::unordered_map<std::string, TKPField *> byName;
    byName.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        byName.emplace(names[i], fields[i]);
    BeginUpdate();
    try {
        // Fields are computed once in walk order, so a field that reads a later computed field
        // gets that field's value from before this pass.
        for (TKPField *f : fields) {
            if (f->Expression().empty())
                continue;
            auto v = EvaluateFieldExpression(
                f->Expression(), f->FieldName(), names, [&](const std::string &n) {
                    auto it = byName.find(AsciiLower(n));
                    // A name missing from the table goes to FieldByName, which throws when no
                    // field matches; the catch below then closes the scope.
                    TKPField *r = it != byName.end() ? it->second : FieldByName(n);
                    return FieldNumberText(r->Kind(), r->Data());
                });
            // An expression that yields no value leaves the field's data as it is.
            if (v)
                f->SetAsFloat(*v);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TKPEngine::SetForm(TKPForm *form) {
    // A null form is ignored; otherwise it is assigned into the engine's own form, and form_
    // itself is not replaced.
    if (form)
        form_->Assign(form);
}

void TKPEngine::WriteFormData(TMemoryStream &stream) {
    // Empty when the first page has no objects.
    if (PageCount() > 0 && Pages(0)->ObjectCount() > 0)
        form_->SaveToStream(stream);
}

void TKPEngine::ReadFormData(TMemoryStream &stream) {
    // The current form is replaced even for an empty stream, which leaves a new form with one
    // page.
    NewForm();
    if (stream.Size() > 0)
        form_->LoadFromStream(stream);
}

void TKPEngine::WriteExtra(TComponentWriter &w) {
    if (PageCount() == 0)
        return;
    TMemoryStream m;
    WriteFormData(m);
    w.WritePropName("FormData");
    w.WriteBinary(m.Data());
}

bool TKPEngine::ReadExtra(const std::string &name, TComponentReader &r) {
    // Any other property name is left to other readers by returning false.
    if (name != "FormData")
        return false;
    TMemoryStream m(r.ReadBinaryValue());
    ReadFormData(m);
    return true;
}

} // namespace pressel
