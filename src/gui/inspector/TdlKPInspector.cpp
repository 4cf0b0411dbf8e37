/*
 * Wraps the object inspector in a small tool window with a caption label, and supplies the
 * inspector's policy through the logic's callbacks. The callbacks decide which properties get a
 * "..." button, which names are bold, how custom editors run and how warnings are shown. Each
 * write is bracketed as one step of the engine's change record: the change is opened before
 * BeginUpdate and closed after EndUpdate, both in the logic's update callbacks and around a custom
 * editor. Without an engine the writes still happen, but no step is recorded.
 */
#include "inspector/TdlKPInspector.h"

#include "korvanstream/Component.h"
#include "kpclasses/KPEngine.h"
#include "common/Prompts.h"

#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace pressel {

TdlKPInspector::TdlKPInspector(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("dlKPInspector"));
    setWindowTitle(QStringLiteral("Properties"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    resize(200, 454);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    objPan_ = new QLabel(this);
    objPan_->setObjectName(QStringLiteral("ObjPan"));
    objPan_->setFixedHeight(21);
    objPan_->setFrameStyle(QFrame::Box | QFrame::Plain);
    objPan_->setAutoFillBackground(true);
    objPan_->setBackgroundRole(QPalette::Base);
    objPan_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(objPan_);
    auto *mainPan = new QWidget(this);
    mainPan->setObjectName(QStringLiteral("MainPan"));
    auto *ml = new QVBoxLayout(mainPan);
    ml->setContentsMargins(4, 4, 4, 4);
    inspector_ = new TKorvanInspector(mainPan);
    ml->addWidget(inspector_);
    layout->addWidget(mainPan, 1);
    // The registry is filled before any of the callbacks below can ask it.
    RegisterStandardEditors(editors_);

    TKorvanInspectorLogic &oi = inspector_->Logic();
    oi.OnFilterProperty = [this](const std::string &name, const std::string &type,
                                 TPropFilter &filter) {
        FilterProperty(name, type, filter);
        // No "..." button for a kind whose editor is not there.
        if (filter.CustomEditor) {
            // The kind comes from the first listed object that has the property. If none has it,
            // the kind stays ptString, and that kind decides whether the button shows.
            TPropEditorType kind = ptString;
            for (const TKorvanStream *o : inspector_->ObjectList())
                if (const TPropInfo *p = o->FindProp(name)) {
                    kind = EditorTypeOf(*p);
                    break;
                }
            filter.CustomEditor = editors_.Has(kind);
        }
    };
    oi.OnMakeBold = [](const std::string &name, const std::string &, bool &bold) {
        bold = MakeBold(name);
    };
    oi.OnInvokeCustomEditor = [this](const std::string &name, const std::string &type,
                                     const TObjectList &objects, bool &handled) {
        handled = RunCustomEditor(name, type, objects);
    };
    oi.OnValueChange = [this](const std::string &name, const std::string &type) {
        if (OnValueChange)
            OnValueChange(name, type);
    };
    oi.OnWarning = [this](const std::string &text) {
        // Warnings go through the prompts object when one is set; otherwise they show in a
        // standard message box.
        if (prompts_)
            prompts_->Warning(this, QString::fromStdString(text));
        else
            QMessageBox::warning(this, QStringLiteral("Warning"), QString::fromStdString(text));
    };
    // One write of the properties window (on one object or many) is one step of the
    // design, named after the property.
    oi.OnBeginUpdate = [this, &oi] {
        if (!engine_)
            return;
        const TOILine *line = oi.CurrentLine();
        // The step is named with the fixed prefix plus the current line's property name, or with
        // the prefix alone when there is no current line.
        engine_->Changes().Open(line ? "修改 " + line->PropName : std::string("修改"));
        engine_->BeginUpdate();
    };
    oi.OnEndUpdate = [this] {
        if (!engine_)
            return;
        engine_->EndUpdate();
        engine_->Changes().Close();
    };
}

void TdlKPInspector::SetCaption(const QString &caption) {
    objPan_->setText(caption);
}

void TdlKPInspector::Show(const TObjectList &objects, const QString &caption) {
    SetCaption(QString());
    inspector_->ObjectList() = objects;
    SetCaption(caption);
    inspector_->Rebuild();
}

bool TdlKPInspector::RunCustomEditor(const std::string &propName, const std::string &propType,
                                     const TObjectList &objects) {
    if (objects.empty())
        return false;
    const TPropInfo *prop = nullptr;
    for (const TKorvanStream *o : objects)
        if ((prop = o->FindProp(propName)))
            break;
    // The kind comes from the first object that has the property, or from the name and type when
    // none has it.
    const TPropEditorType kind =
        prop ? EditorTypeOf(*prop) : EditorTypeOf(propName, propType, tkLString);
    const TCustomEditor *editor = editors_.Find(kind);
    if (!editor)
        return false;
    // Every object builds its property list before the editor reads or writes by name.
    for (TKorvanStream *o : objects)
        o->BuildPropList();
    TCustomEditorRequest request;
    request.Parent = this;
    request.PropName = propName;
    request.PropType = propType;
    request.Objects = objects;
    request.Prompts = prompts_;
    bool changed = false;
    if (engine_) {
        engine_->Changes().Open("修改 " + propName);
        engine_->BeginUpdate();
    }
    try {
        changed = (*editor)(request);
    } catch (...) {
        if (engine_) {
            engine_->EndUpdate();
            engine_->Changes().Close();
        }
        inspector_->RefreshValues();
        throw;
    }
    if (engine_) {
        engine_->EndUpdate();
        engine_->Changes().Close();
    }
    // The values are re-read even after a cancelled dialog.
    inspector_->RefreshValues();
    if (changed && OnValueChange)
        OnValueChange(propName, propType);
    // true means an editor ran, whether or not it changed anything. OnValueChange fires only when
    // the editor reported a change.
    return true;
}

} // namespace pressel
