#include "SplitFile/FormBatchTarget.h"

#include "kpclasses/DrawProblems.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

namespace pressel {

namespace {
// f(name, object) with object a TKPText * or a TKPBarCode *.
template <class F> void ForEachTextOrBarcode(TKPEngine &engine, F f) {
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
    std::vector<std::string> names;
    ForEachTextOrBarcode(engine_, [&](const std::string &name, auto *) { names.push_back(name); });
    return names;
}

void TFormBatchTarget::SetObjectText(const std::string &name, const std::string &text) {
    // A record shown in the form is no step of the design.
    TChangeScope fill(engine_.Changes(), {}, true);
    ForEachTextOrBarcode(engine_, [&](const std::string &n, auto *object) {
        if (!SameTextIgnoreCase(n, name))
            return;
        auto [at, first] = saved_.try_emplace(object);
        if (first || object->Text() != at->second.Filled)
            at->second.Original = object->Text(); // edited since the last fill: kept
        object->SetText(text);
        at->second.Filled = object->Text();
    });
}

void TFormBatchTarget::RestoreTexts() {
    // A record shown in the form is no step of the design.
    TChangeScope fill(engine_.Changes(), {}, true);
    if (saved_.empty())
        return;
    ForEachTextOrBarcode(engine_, [&](const std::string &, auto *object) {
        auto at = saved_.find(object);
        if (at != saved_.end() && object->Text() == at->second.Filled)
            object->SetText(at->second.Original);
    });
    saved_.clear();
}

void TFormBatchTarget::PutBackLent() {
    // A record shown in the form is no step of the design.
    TChangeScope fill(engine_.Changes(), {}, true);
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
        if (at != putBack_.end() && object->Text() == at->second.Original)
            object->SetText(at->second.Filled);
    });
    putBack_.clear();
}

std::vector<std::string> TFormBatchTarget::FillProblems() {
    return BarcodeProblems(engine_);
}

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
        engine_.HoldChanges();
    }
}

void TFormBatchTarget::RunEnds() {
    // Restored while the changes are held: the form's followers see it once, with the release.
    try {
        RestoreTexts();
    } catch (...) {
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
