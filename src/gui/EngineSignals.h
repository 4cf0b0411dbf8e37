// The engine's change reports as Qt signals, so that several parts of a window (the
// display, the inspector, the title, the actions) can follow one engine while the engine
// keeps the single OnChange callback it has.
#pragma once
#include "kpclasses/KPEngine.h"

#include <QObject>

namespace pressel {

class EngineSignals : public QObject {
    Q_OBJECT
public:
    // Takes the engine's OnChange and OnDimChange; a callback set there before is still
    // called first. The engine must outlive this object or Detach() must be called.
    explicit EngineSignals(TKPEngine *engine, QObject *parent = nullptr);
    ~EngineSignals() override;
    TKPEngine *Engine() const { return engine_; }
    // Gives the callbacks back to the engine as they were before.
    void Detach();

signals:
    void changed(pressel::TKorvanStream *object, bool isLoading);
    void dimChanged(pressel::TKorvanStream *object, bool isLoading);

private:
    TKPEngine *engine_;
    TkpChangeEvent previousChange_;
    TkpChangeEvent previousDimChange_;
};

} // namespace pressel
