// The engine's Preview operation on the preview window: a new window per preview, set up
// from the engine's caption, zoom and options, its editors' events routed to the engine,
// run modally, its zoom and options taken back.
#pragma once
#include "kpclasses/KPEngine.h"

#include <functional>

class QWidget;

namespace pressel {

class TDesignerPrompts;

// One preview of the engine's form; true when the user saved the copy back.
bool RunPreviewWindow(TKPEngine &engine, QWidget *parent, TDesignerPrompts *prompts);

// Makes RunPreviewWindow the engine's Preview operation. The window's parent is the active
// window when there is one, else parent(); prompts() gives the questions' answers.
void InstallPreviewWindow(std::function<QWidget *()> parent,
                          std::function<TDesignerPrompts *()> prompts);

} // namespace pressel
