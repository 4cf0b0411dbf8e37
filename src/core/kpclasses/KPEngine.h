// TKPEngine: owns the current form, creates and replaces it, adds pages, finds fields,
// carries the change channel of its form (every change report of the form goes through
// it: OnChange, the displays and any other follower are its subscribers) and the
// settings of painting, previewing and printing.
#pragma once
#include "kpclasses/ChangeChannel.h"
#include "kpclasses/KPObject.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pressel {

using TkpChangeEvent =
    std::function<void(TKPEngine *sender, TKorvanStream *aObject, bool isLoading)>;
using TkpControlEvent = std::function<void(TKPEngine *sender, TKPField *field, void *control)>;
using TKPPageCountEvent = std::function<void(TKPEngine *sender, int &count)>;
using TKPPageShowEvent = std::function<void(TKPEngine *sender, int virtualPage, int &actualPage)>;

class TKPEngine : public TPersistent {
public:
    static const TClassInfo &StaticClass();
    const TClassInfo &ClassType() const override { return StaticClass(); }

    TKPEngine();
    ~TKPEngine() override;
    TKPEngine(const TKPEngine &) = delete;
    TKPEngine &operator=(const TKPEngine &) = delete;

    TKPForm *Form() const { return form_.get(); }
    bool Designing = false;
    bool PrintDesign = false;
    TkpChangeEvent OnChange;
    TkpChangeEvent OnDimChange;
    TkpControlEvent OnPreviewCreateControl;
    TkpControlEvent OnPreviewDestroyControl;
    TKPEngine *PreviewEngine = nullptr;
    TKPPageCountEvent OnPreviewPageCount;
    TKPPageShowEvent OnPreviewPageShow;

    TkpRulerUnits RulerUnits() const { return rulerUnits_; }
    void SetRulerUnits(TkpRulerUnits v) {
        rulerUnits_ = v;
        Change(nullptr, false);
    }
    TkpPaintOptions PaintOptions() const { return paintOptions_; }
    void SetPaintOptions(TkpPaintOptions v) {
        paintOptions_ = v;
        Change(nullptr, false);
    }
    TkpPreviewOptions PreviewOptions() const { return previewOptions_; }
    void SetPreviewOptions(TkpPreviewOptions v) { previewOptions_ = v; }
    const std::string &PreviewCaption() const { return previewCaption_; }
    void SetPreviewCaption(const std::string &v) { previewCaption_ = v; }
    const std::string &PrintJob() const { return printJob_; }
    void SetPrintJob(const std::string &v) { printJob_ = v; }
    const std::string &PreviewZoom() const { return previewZoom_; }
    void SetPreviewZoom(const std::string &v) { previewZoom_ = v; }
    bool WantExceptions() const { return wantExceptions_; }
    void SetWantExceptions(bool v) { wantExceptions_ = v; }
    bool StoreAllFields() const { return storeAllFields_; }
    void SetStoreAllFields(bool v) { storeAllFields_ = v; }
    std::string Version() const { return "6.1.1"; }
    void SetVersion(const std::string &) {}
    // The change channel of the form. OnChange is its first subscriber.
    TChangeChannel &Changes() { return changes_; }
    // Inside a scope of the channel (BeginUpdate, HoldChanges or an operation's scope).
    bool Updating() const { return changes_.Depth() > 0; }
    bool ChangePending() const { return changes_.Pending(); }

    // The displays showing the form: each is a subscriber of the channel kept under a
    // key (a second Add with a key replaces its callback).
    void AddDisplayListener(const void *key, TkpChangeEvent listener);
    void RemoveDisplayListener(const void *key);
    bool HasDisplayListener(const void *key) const;

    // Holds the change reports back (for a batch run that fills the form many times a
    // second): a transient scope of the channel, no step of the design. While held,
    // changes are only noted; the last release reports one change of the form when any
    // was noted. Holds nest with every other scope.
    void HoldChanges() { changes_.Open({}, true); }
    void ReleaseChanges() { changes_.Close(); }
    bool ChangesHeld() const { return changes_.Depth() > 0; }

    virtual void NewForm();
    virtual void Change(TKorvanStream *aObject, bool isLoading);
    TKPPage *AddPage();
    int PageCount() const;
    TKPPage *Pages(int index) const;
    int PreviewPageCount();
    TKPPage *PreviewPage(int index);
    int FieldCount() const;
    TKPField *Fields(int index) const;
    // Every field in field order (pages in order, objects in paint order), in one pass:
    // Fields(i) for every i would walk the form once per field.
    std::vector<TKPField *> AllFields() const;
    TKPField *FindField(const std::string &name) const;
    TKPField *FieldByName(const std::string &name) const;
    void ClearData();
    void StoreActiveFields();
    void LoadFieldData(const TStringList &list);
    void SaveFieldData(TStringList &list) const;
    void CopyForm();
    void PasteForm();
    // Reports a change of the form, then opens a scope of the channel up to EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    void Assign(TKPEngine *source);
    // Evaluates every field's Expression in field order, in one pass, and stores the
    // results; EKPExpressionError on a syntax error.
    void CalculateExpressions();
    // Printing on the installed printer backend (Print.cpp): every page, pages from..to
    // (1-based, 0 for first or last), or the range the print dialog gives.
    void Print();
    void PrintRange(int from, int to);
    bool PrintDialog(int from, int to);
    // Shows the form in the installed preview window (PreviewHandler, Print.h); true when
    // the user saved the edited copy back. EKPError when no preview window is installed.
    bool Preview();
    // Copies the given form onto the engine's own (the Form property's setter).
    void SetForm(TKPForm *form);
    // Whoever keeps a pointer to the engine (a display) asks to be told when the engine
    // is destroyed; one callback per key, removed again with the key.
    void AddFreeNotification(const void *key, std::function<void()> notify);
    void RemoveFreeNotification(const void *key);

    // The engine as a component of a window definition: its published properties, then
    // the "FormData" pseudo-property holding the whole form.
    void WriteExtra(TComponentWriter &w) override;
    bool ReadExtra(const std::string &name, TComponentReader &r) override;
    void WriteFormData(TMemoryStream &stream);
    void ReadFormData(TMemoryStream &stream);

private:
    std::unique_ptr<TKPForm> form_;
    TkpRulerUnits rulerUnits_ = kpInches;
    TkpPaintOptions paintOptions_ = kDefaultPaintOptions;
    TkpPreviewOptions previewOptions_ = kDefaultPreviewOptions;
    std::string previewCaption_ = "Korvan Forms Preview";
    std::string printJob_ = "Korvan Forms Printer";
    std::string previewZoom_ = "100";
    bool wantExceptions_ = true;
    bool storeAllFields_ = false;
    TChangeChannel changes_;
    TChangeSubscription onChange_; // OnChange, the first subscriber
    std::vector<std::pair<const void *, TChangeSubscription>> displayListeners_;
    std::vector<std::pair<const void *, std::function<void()>>> freeNotifications_;
};

} // namespace pressel
