#include "EngineSignals.h"

namespace pressel {

EngineSignals::EngineSignals(TKPEngine *engine, QObject *parent)
    : QObject(parent), engine_(engine), previousChange_(engine->OnChange),
      previousDimChange_(engine->OnDimChange) {
    engine_->OnChange = [this](TKPEngine *sender, TKorvanStream *object, bool isLoading) {
        if (previousChange_)
            previousChange_(sender, object, isLoading);
        emit changed(object, isLoading);
    };
    engine_->OnDimChange = [this](TKPEngine *sender, TKorvanStream *object, bool isLoading) {
        if (previousDimChange_)
            previousDimChange_(sender, object, isLoading);
        emit dimChanged(object, isLoading);
    };
}

EngineSignals::~EngineSignals() {
    Detach();
}

void EngineSignals::Detach() {
    if (!engine_)
        return;
    engine_->OnChange = previousChange_;
    engine_->OnDimChange = previousDimChange_;
    engine_ = nullptr;
}

} // namespace pressel
