/*
 * Fills the texts and barcodes on a form's pages by object name for a batch run, and later undoes
 * that filling. An index is rebuilt only when the engine's pages, children, classes or names no
 * longer match it. The index has layout_, with every page and child in order, and byName_, from
 * lower-cased names to layout positions. Fill records each object's text before and after filling
 * in saved_. RestoreTexts and PutBackLent give back the original only where the text is still the
 * filled one, and LendAgain fills again what PutBackLent put back. RunBegins holds the engine's
 * changes, and RunEnds restores the texts before releasing them.
 */
#include "SplitFile/FormBatchTarget.h"

#include "kpclasses/DrawProblems.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

namespace pressel {

namespace {
// f(name, object) with object a TKPText * or a TKPBarCode *.
template <class F> void ForEachTextOrBarcode(TKPEngine &engine, F f) {
    // Only the direct children of each page are visited, page by page.
    for (int i = 0; i < engine.PageCount(); ++i) {
        TKPPage *page = engine.Pages(i);
        for (int k = 0; k < page->ChildCount(); ++k) {
            if (auto *t = dynamic_cast<TKPText *>(page->Child(k)))
                f(t->ShowName(), t);
            else if (auto *b = dynamic_cast<TKPBarCode *>(page->Child(k)))
                f(b->ShowName(), b);
        }
    }
}
} // namespace

std::vector<std::string> TFormBatchTarget::ObjectNames() {
    CheckIndex();
    std::vector<std::string> names;
    // Only text and barcode objects are listed, in page order, with duplicate names kept.
    for (const TNamed &n : layout_)
        if (n.Child && n.Object)
            names.push_back(n.Name);
    return names;
}

bool TFormBatchTarget::IndexCurrent() const {
    size_t at = 0;
    for (int i = 0; i < engine_.PageCount(); ++i) {
        TKPPage *page = engine_.Pages(i);
        // Each page must sit at its slot as an entry without Child, followed by its children in
        // order. Any page or child added, removed, moved or replaced makes the index stale.
        if (at >= layout_.size() || layout_[at].Child != nullptr || layout_[at].Object != page)
            return false;
        ++at;
        for (int k = 0; k < page->ChildCount(); ++k, ++at) {
            if (at >= layout_.size())
                return false;
            const TNamed &n = layout_[at];
            const TKorvanStream *child = page->Child(k);
            // The class is compared as well as the pointer, so a child at the same address but of
            // another class is caught.
            if (n.Child != child || n.Class != &child->ClassType())
                return false;
            // A renamed text or barcode also makes the index stale, since byName_ is keyed on the
            // names.
            if (n.Object && (n.IsText ? static_cast<TKPText *>(n.Object)->ShowName()
                                      : static_cast<TKPBarCode *>(n.Object)->ShowName()) != n.Name)
                return false;
        }
    }
    // Entries left over past the last child also make the index stale.
    return at == layout_.size();
}

void TFormBatchTarget::BuildIndex() {
    layout_.clear();
    byName_.clear();
    for (int i = 0; i < engine_.PageCount(); ++i) {
        TKPPage *page = engine_.Pages(i);
        layout_.push_back({nullptr, nullptr, page, false, {}});
        for (int k = 0; k < page->ChildCount(); ++k) {
            TKorvanStream *child = page->Child(k);
            const void *cls = &child->ClassType();
            TNamed n{child, cls, nullptr, false, {}};
            if (auto *t = dynamic_cast<TKPText *>(child))
                n = {child, cls, t, true, t->ShowName()};
            else if (auto *b = dynamic_cast<TKPBarCode *>(child))
                n = {child, cls, b, false, b->ShowName()};
            // Keys are lower-cased, so lookup ignores ASCII case. Several objects may share a
            // name, and all of them are filled.
            if (n.Object)
                byName_[AsciiLower(n.Name)].push_back(layout_.size());
            layout_.push_back(std::move(n));
        }
    }
}

void TFormBatchTarget::CheckIndex() {
    if (!IndexCurrent())
        BuildIndex();
}

const std::vector<size_t> &TFormBatchTarget::Named(const std::string &name) {
    // The lower-cased key of the last name is kept, so filling the same name record after record
    // lowers it only once.
    if (name != lastName_) {
        lastName_ = name;
        lastKey_ = AsciiLower(name);
    }
    // An unknown name gets an empty list, so Fill changes nothing for it.
    static const std::vector<size_t> none;
    auto at = byName_.find(lastKey_);
    return at == byName_.end() ? none : at->second;
}

void TFormBatchTarget::Fill(const std::string &name, const std::string &text) {
    auto fillOne = [&](auto *object) {
        // try_emplace keeps an existing entry. For example, if "A" was filled and then changed by
        // hand to "B", the next fill records "B" as the text to restore.
        auto [at, first] = saved_.try_emplace(object);
        if (first || object->Text() != at->second.Filled)
            at->second.Original = object->Text(); // edited since the last fill: kept
        object->SetText(text);
        // The text is read back from the object rather than taken from text, so later comparisons
        // use what the object holds.
        at->second.Filled = object->Text();
    };
    for (size_t i : Named(name)) {
        const TNamed &n = layout_[i];
        if (n.IsText)
            fillOne(static_cast<TKPText *>(n.Object));
        else
            fillOne(static_cast<TKPBarCode *>(n.Object));
    }
}

void TFormBatchTarget::SetObjectText(const std::string &name, const std::string &text) {
    // A record shown in the form is no step of the design.
    TChangeScope fill(engine_.Changes(), {}, true);
    CheckIndex();
    Fill(name, text);
}

void TFormBatchTarget::SetObjectTexts(
    const std::vector<std::pair<std::string, std::string>> &texts) {
    TChangeScope fill(engine_.Changes(), {}, true);
    CheckIndex(); // once: filling texts changes no object's name or place
    for (const auto &[name, text] : texts)
        Fill(name, text);
}

void TFormBatchTarget::RestoreTexts() {
    // A record shown in the form is no step of the design.
    TChangeScope fill(engine_.Changes(), {}, true);
    // When nothing was filled, the pages are not visited.
    if (saved_.empty())
        return;
    ForEachTextOrBarcode(engine_, [&](const std::string &, auto *object) {
        auto at = saved_.find(object);
        // An object changed since its fill keeps the change. saved_ is cleared either way, so the
        // next fill takes the current texts as originals.
        if (at != saved_.end() && object->Text() == at->second.Filled)
            object->SetText(at->second.Original);
    });
    saved_.clear();
}

void TFormBatchTarget::PutBackLent() {
    // A record shown in the form is no step of the design.
    TChangeScope fill(engine_.Changes(), {}, true);
    // putBack_ holds only the objects put back by this call, while saved_ stays. LendAgain and a
    // later RestoreTexts therefore still know these objects.
    putBack_.clear();
    ForEachTextOrBarcode(engine_, [&](const std::string &, auto *object) {
        auto at = saved_.find(object);
        if (at != saved_.end() && object->Text() == at->second.Filled) {
            object->SetText(at->second.Original);
            putBack_.emplace(object, at->second);
        }
    });
}

void TFormBatchTarget::LendAgain() {
    // A record shown in the form is no step of the design.
    TChangeScope fill(engine_.Changes(), {}, true);
    if (putBack_.empty())
        return;
    ForEachTextOrBarcode(engine_, [&](const std::string &, auto *object) {
        auto at = putBack_.find(object);
        // An object is filled again only if its original text is still in place, so one edited in
        // between is left alone.
        if (at != putBack_.end() && object->Text() == at->second.Original)
            object->SetText(at->second.Filled);
    });
    putBack_.clear();
}

std::vector<std::string> TFormBatchTarget::FillProblems() {
    return BarcodeProblems(engine_);
}

// Each of these hooks does nothing when it is unset.
void TFormBatchTarget::FinishOutput() {
    if (finishOutput_)
        finishOutput_();
}

void TFormBatchTarget::AbandonOutput() {
    if (abandonOutput_)
        abandonOutput_();
}

void TFormBatchTarget::RunBegins() {
    if (!holding_) {
        holding_ = true;
        // The changes are held only once even if RunBegins is called twice, and holding_ pairs
        // that hold with a single release.
        engine_.HoldChanges();
    }
}

void TFormBatchTarget::RunEnds() {
    // Restored while the changes are held: the form's followers see it once, with the release.
    try {
        RestoreTexts();
    } catch (...) {
        // The changes are released even when restoring throws, so the engine is not left holding
        // them. The exception is then passed on.
        if (holding_) {
            holding_ = false;
            engine_.ReleaseChanges();
        }
        throw;
    }
    if (holding_) {
        holding_ = false;
        engine_.ReleaseChanges();
    }
}

void TFormBatchTarget::PrintAll() {
    if (printAll_)
        printAll_();
}

} // namespace pressel
