// The batch run's view of a form: its text and barcode objects by ShowName, and printing
// all its pages through a print function the caller supplies.
#pragma once
#include "SplitFile/BatchTarget.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pressel {

class TKPEngine;

class TFormBatchTarget : public IBatchTarget {
public:
    TFormBatchTarget(TKPEngine &engine, std::function<void()> printAll)
        : engine_(engine), printAll_(std::move(printAll)) {}

    std::vector<std::string> ObjectNames() override;
    void SetObjectText(const std::string &name, const std::string &text) override;
    void SetObjectTexts(const std::vector<std::pair<std::string, std::string>> &texts) override;
    void PrintAll() override;
    std::vector<std::string> FillProblems() override; // barcodes that cannot encode their text
    bool DefersOutput() override { return static_cast<bool>(finishOutput_); }
    void FinishOutput() override;
    void AbandonOutput() override;
    // Printed pages go into one output that `finish` completes at the end of the run, or
    // `abandon` throws away.
    void SetFinishOutput(std::function<void()> finish, std::function<void()> abandon = {}) {
        finishOutput_ = std::move(finish);
        abandonOutput_ = std::move(abandon);
    }
    // The engine's change reports are held during a run: the displays and windows that
    // follow the form see it once, at the run's end, instead of once per group.
    // The run ends with RestoreTexts.
    void RunBegins() override;
    void RunEnds() override;
    // The fills are borrowed: every object filled gets back the text it had before its
    // first fill. An object whose text was changed since the last fill keeps that text.
    void RestoreTexts();
    // For a while (a save of the form while records are shown), the objects that show a lent
    // text get their own back; LendAgain shows the lent texts again.
    void PutBackLent();
    void LendAgain();

private:
    TKPEngine &engine_;
    std::function<void()> printAll_;
    std::function<void()> finishOutput_, abandonOutput_;
    bool holding_ = false;
    struct TSavedText {
        std::string Original, Filled;
    };
    // By object; only objects found on the form are looked up, so a deleted one is never
    // touched.
    std::unordered_map<const void *, TSavedText> saved_;
    std::unordered_map<const void *, TSavedText> putBack_; // PutBackLent until LendAgain

    // The text and barcode objects by name, found once rather than for every item of every
    // record. Every use checks it against the form first (the same pages holding the same
    // objects under the same names) and builds it anew when the form changed.
    struct TNamed {
        const void *Child = nullptr; // the page's child; null for a page
        const void *Class = nullptr; // its class, as an object may take a deleted one's place
        void *Object = nullptr;      // the text or barcode, or null
        bool IsText = false;
        std::string Name;
    };
    std::vector<TNamed> layout_;                                  // pages and children in order
    std::unordered_map<std::string, std::vector<size_t>> byName_; // lower-case name -> layout_
    std::string lastName_, lastKey_;
    const std::vector<size_t> &Named(const std::string &name); // of the index as it is
    void CheckIndex();                                         // built anew when stale
    void Fill(const std::string &name, const std::string &text);
    bool IndexCurrent() const;
    void BuildIndex();
};

} // namespace pressel
