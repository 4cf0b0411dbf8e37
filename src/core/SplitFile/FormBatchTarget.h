// The batch run's view of a form: its text and barcode objects by ShowName, and printing
// all its pages through a print function the caller supplies.
#pragma once
#include "SplitFile/BatchTarget.h"

#include <functional>

namespace pressel {

class TKPEngine;

class TFormBatchTarget : public IBatchTarget {
public:
    TFormBatchTarget(TKPEngine &engine, std::function<void()> printAll)
        : engine_(engine), printAll_(std::move(printAll)) {}

    std::vector<std::string> ObjectNames() override;
    void SetObjectText(const std::string &name, const std::string &text) override;
    void PrintAll() override;

private:
    TKPEngine &engine_;
    std::function<void()> printAll_;
};

} // namespace pressel
