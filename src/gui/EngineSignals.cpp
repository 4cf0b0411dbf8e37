/*
 * Re-emits each engine change report as the changed signal; the subscription's lambda captures
 * this, so Detach or the destructor must end it first.
 */
#include "EngineSignals.h"

namespace pressel {

EngineSignals::EngineSignals(TKPEngine *engine, QObject *parent)
    : QObject(parent), engine_(engine) {
    subscription_ = engine_->Changes().Subscribe(
        [this](const TChangeReport &r) { emit changed(r.Object, r.IsLoading); });
}

EngineSignals::~EngineSignals() {
    Detach();
}

void EngineSignals::Detach() {
    subscription_.Reset();
    engine_ = nullptr;
}

} // namespace pressel
