#include "SplitFile/FormBatchTarget.h"

#include "kpclasses/DrawProblems.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

namespace pressel {

namespace {
template <class F> void ForEachTextOrBarcode(TKPEngine &engine, F f) {
    for (int i = 0; i < engine.PageCount(); ++i) {
        TKPPage *page = engine.Pages(i);
        for (int k = 0; k < page->ChildCount(); ++k) {
            if (auto *t = dynamic_cast<TKPText *>(page->Child(k)))
                f(t->ShowName(), [t](const std::string &v) { t->SetText(v); });
            else if (auto *b = dynamic_cast<TKPBarCode *>(page->Child(k)))
                f(b->ShowName(), [b](const std::string &v) { b->SetText(v); });
        }
    }
}
} // namespace

std::vector<std::string> TFormBatchTarget::ObjectNames() {
    std::vector<std::string> names;
    ForEachTextOrBarcode(engine_, [&](const std::string &name, auto) { names.push_back(name); });
    return names;
}

void TFormBatchTarget::SetObjectText(const std::string &name, const std::string &text) {
    ForEachTextOrBarcode(engine_, [&](const std::string &n, auto set) {
        if (SameTextIgnoreCase(n, name))
            set(text);
    });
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
