// The field data file (.kpd): name=value lines loaded into the fields of a form, every value
// decoded as the loader decodes it.
#include "FuzzSupport.h"
#include "kpclasses/FormFiles.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPForm.h"
#include "text/StringList.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <stdexcept>

using namespace pressel;

namespace {
// A form with fields of the common kinds, so loaded values reach their setters.
TKPEngine &Engine() {
    static TKPEngine *engine = [] {
        auto *e = new TKPEngine;
        e->NewForm();
        const std::pair<const char *, TkpFieldformat> fields[] = {
            {"Name", kpText},     {"Amount", kpFloat}, {"Rate", kpPercent}, {"Day", kpDate},
            {"Count", kpInteger}, {"Memo", kpMemo},    {"Box", kpCheckbox}, {"Pick", kpCombobox}};
        for (auto [name, format] : fields) {
            TKPField *f = e->Pages(0)->AddField();
            f->SetFieldName(name);
            f->SetFormat(format);
        }
        return e;
    }();
    return *engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::InstallNullCanvasFactory();
    TStringList list;
    list.SetText(std::string_view(reinterpret_cast<const char *>(data), size));
    for (const auto &line : list.Lines)
        DecodeFieldValue(TStringList::ValueOf(line));
    TKPEngine &engine = Engine();
    try {
        engine.ClearData();
        LoadFieldData(engine, list);
        TStringList back;
        SaveFieldData(engine, back);
    } catch (const std::exception &) {
    }
    return 0;
}
