// The engine's change channel as Qt signals: one subscriber of the channel that re-emits
// its reports for the parts of a window (the inspector, the title, the actions) that
// follow the engine with Qt connections.
#pragma once
#include "kpclasses/KPEngine.h"

#include <QObject>

namespace pressel {

class EngineSignals : public QObject {
    Q_OBJECT
public:
    // Subscribes to the engine's channel; the engine must outlive this object or
    // Detach() must be called first.
    explicit EngineSignals(TKPEngine *engine, QObject *parent = nullptr);
    ~EngineSignals() override;
    TKPEngine *Engine() const { return engine_; }
    // Ends the subscription.
    void Detach();

signals:
    void changed(pressel::TKorvanStream *object, bool isLoading);

private:
    TKPEngine *engine_;
    TChangeSubscription subscription_;
};

} // namespace pressel
