/*
 * Runs one preview of an engine's form and installs that run as the engine's Preview handler.
 * RunPreviewWindow copies caption, zoom and options into a new window and forwards its editors'
 * create and destroy signals to the engine's callbacks. It publishes the window's engine in
 * PreviewEngine only while the window runs, then takes the zoom and options back.
 */
#include "preview/PreviewRunner.h"

#include "kpclasses/Print.h"
#include "kpcontrols/TKPActiveDisplay.h"
#include "preview/TdlKPPreview.h"

#include <QApplication>

namespace pressel {

bool RunPreviewWindow(TKPEngine &engine, QWidget *parent, TDesignerPrompts *prompts) {
    TdlKPPreview window(parent);
    window.SetPrompts(prompts);
    window.SetCaptionText(engine.PreviewCaption());
    window.SetZoomCode(engine.PreviewZoom());
    window.SetOptions(engine.PreviewOptions());
    TKPEngine *source = &engine;
    // Each callback is checked when the signal arrives, so one set or cleared after connecting
    // still applies.
    QObject::connect(window.ActiveDisplay(), &TKPActiveDisplay::createControl, &window,
                     [source](TKPField *field, QWidget *editor) {
                         if (source->OnPreviewCreateControl)
                             source->OnPreviewCreateControl(source, field, editor);
                     });
    QObject::connect(window.ActiveDisplay(), &TKPActiveDisplay::destroyControl, &window,
                     [source](TKPField *field, QWidget *editor) {
                         if (source->OnPreviewDestroyControl)
                             source->OnPreviewDestroyControl(source, field, editor);
                     });
    // PreviewEngine is reset on both the normal and the exceptional path, so it does not outlive
    // the window it points into.
    engine.PreviewEngine = &window.Engine();
    bool saved = false;
    try {
        saved = window.Run(engine);
    } catch (...) {
        engine.PreviewEngine = nullptr;
        throw;
    }
    engine.PreviewEngine = nullptr;
    // Zoom and options are taken back on every normal return, whether or not the user saved.
    engine.SetPreviewZoom(window.ZoomCode());
    engine.SetPreviewOptions(window.Options());
    return saved;
}

void InstallPreviewWindow(std::function<QWidget *()> parent,
                          std::function<TDesignerPrompts *()> prompts) {
    // The owner is chosen anew at each preview, not when the handler is installed.
    PreviewHandler() = [parent, prompts](TKPEngine &engine) {
        QWidget *owner = QApplication::activeWindow();
        if (!owner && parent)
            owner = parent();
        return RunPreviewWindow(engine, owner, prompts ? prompts() : nullptr);
    };
}

} // namespace pressel
