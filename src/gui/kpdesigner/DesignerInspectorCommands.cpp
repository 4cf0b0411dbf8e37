// The designer's side of the properties window: showing and placing it, the keys that
// move between the two windows, the default objects, and feeding it the selection and the
// engine's changes.
#include "EngineSignals.h"
#include "inspector/TdlKPInspector.h"
#include "kpclasses/KPObject.h"
#include "kpdesigner/TfmKPDesigner.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

namespace pressel {

void TfmKPDesigner::CreateInspector() {
    inspector_ = new TdlKPInspector(this);
    inspector_->SetEngine(engine_.get());
    inspector_->SetPrompts(prompts_);
    inspector_->OnValueChange = [this](const std::string &name, const std::string &) {
        if (name == "ShowName") {
            Guard([this] { CheckDuplicateName(); });
            inspector_->ObjectInspector()->RefreshValues(); // the name may have changed
        }
    };
    // The keys that reach the designer from the properties window too.
    for (const char *n : {"vaProperties", "kaToggle", "vaPageProp", "vaFormProp"})
        inspector_->addAction(Action(n));
    connect(signals_, &EngineSignals::changed, this, [this](TKorvanStream *, bool loading) {
        if (!loading)
            InspectorEngineChanged();
    });
    connect(design_, &TKPDisplay::dblClickObject, this, [this] { DblClickObject(); });
    // The designer's keys work while the designer window has the focus; while the
    // properties window is in use they reach it instead.
    // Only these two windows count: a menu that pops up, a message box or a file dialog
    // takes the focus for a moment and must not disable the designer's own menu commands.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (!ready_ || !focus)
            return;
        if (focus == windowHandle())
            EnableDesignerKeys(true);
        else if (focus == inspector_->windowHandle())
            EnableDesignerKeys(false);
    });
}

void TfmKPDesigner::SetPrompts(TDesignerPrompts *prompts) {
    prompts_ = prompts;
    if (inspector_)
        inspector_->SetPrompts(prompts);
}

void TfmKPDesigner::ViewProperties() {
    if (!inspectorPlaced_) {
        // The first time: at the scroll box's top left corner, as tall as the scroll box
        // less a horizontal scroll bar and 4 pixels.
        inspectorPlaced_ = true;
        const QPoint at = scrollBox_->mapToGlobal(QPoint(0, 0));
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        inspector_->move(at);
        inspector_->resize(200, std::max(100, scrollBox_->height() - bar - 4));
    }
    if (inspector_->isVisible()) {
        inspector_->hide();
        EnableDesignerKeys(true);
        return;
    }
    TKPDesignerLogic &d = design_->Designer();
    if (d.LiveSelection().empty() && design_->CurrentPage())
        d.SelectPage();
    // Shown, the window is in use: it takes the activation, and the designer's keys go
    // to it until the designer has the focus again.
    inspector_->show();
    inspector_->raise();
    ActivateInspector();
}

void TfmKPDesigner::ActivateInspector() {
    inspector_->activateWindow();
    if (QGuiApplication::focusWindow() == inspector_->windowHandle())
        EnableDesignerKeys(false); // it had the focus already: no change is reported
}

void TfmKPDesigner::KeyToggle() {
    if (!inspector_->isVisible()) {
        Action("vaProperties")->trigger();
        return;
    }
    if (QGuiApplication::focusWindow() == inspector_->windowHandle()) {
        activateWindow();
        design_->setFocus();
    } else {
        ActivateInspector();
        inspector_->ObjectInspector()->setFocus();
    }
}

void TfmKPDesigner::KeyEnter() {
    if (!inspector_->isVisible())
        ViewProperties();
    ActivateInspector();
    inspector_->ObjectInspector()->setFocus();
    inspector_->ObjectInspector()->EditCurrentLine();
}

void TfmKPDesigner::ToolsDefaultObject(const TClassInfo &cls) {
    if (!inspector_->isVisible())
        ViewProperties();
    design_->Designer().SelectDefaultObject(cls);
}

void TfmKPDesigner::InspectorEngineChanged() {
    if (!inspector_ || !ready_)
        return;
    // Objects the change destroyed must not stay in the inspector.
    const std::vector<TKorvanStream *> &live = design_->Designer().LiveSelection();
    if (live != inspector_->ObjectInspector()->ObjectList()) {
        SelectionChanged();
        return;
    }
    if (!live.empty())
        inspector_->ObjectInspector()->RefreshValues();
}

void TfmKPDesigner::DblClickObject() {
    const std::vector<TKorvanStream *> &sel = design_->Designer().LiveSelection();
    if (sel.empty())
        return;
    const TClassInfo &first = sel.front()->ClassType();
    for (const TKorvanStream *o : sel)
        if (&o->ClassType() != &first)
            return;
    const char *prop = nullptr;
    if (sel.front()->Is<TKPText>() || sel.front()->Is<TKPBarCode>())
        prop = "Text";
    else if (sel.front()->Is<TKPLogo>())
        prop = "Picture";
    if (prop) {
        Guard([this, prop] { inspector_->ObjectInspector()->InvokeEditor(prop); });
    } else if (sel.front()->Is<TKPField>()) {
        // A field's name has no editor window of its own: its line in the properties
        // window is edited in place.
        Guard([this] {
            TKorvanInspector *oi = inspector_->ObjectInspector();
            const int line = oi->Logic().LineOf("FieldName");
            if (line < 0)
                return;
            if (!inspector_->isVisible())
                ViewProperties();
            oi->SelectLine(line);
            ActivateInspector();
            oi->setFocus();
            oi->EditCurrentLine();
        });
    }
}

void TfmKPDesigner::EnableDesignerKeys(bool on) {
    if (designerKeys_ == on)
        return;
    designerKeys_ = on;
    UpdateActions();
}

} // namespace pressel
