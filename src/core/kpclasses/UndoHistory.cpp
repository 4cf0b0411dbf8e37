#include "kpclasses/UndoHistory.h"

#include "korvanstream/MemoryStream.h"
#include "kpclasses/KPEngine.h"

#include <utility>

namespace pressel {

TUndoHistory::TUndoHistory(TKPEngine &engine, size_t limit)
    : engine_(engine), limit_(limit < 1 ? 1 : limit) {
    Clear();
    subscription_ = engine_.Changes().Subscribe([this](const TChangeReport &r) { Changed(r); });
}

TUndoHistory::~TUndoHistory() = default;

std::shared_ptr<const std::string> TUndoHistory::Image() {
    TMemoryStream m;
    if (TKPForm *form = engine_.Form()) {
        TPictureShare::TUse use(*pictures_);
        form->SaveToStream(m);
    }
    return std::make_shared<const std::string>(std::move(m.Data()));
}

void TUndoHistory::Clear() {
    // A new share: the pictures of the steps dropped go with the old one.
    states_.clear();
    pictures_ = std::make_unique<TPictureShare>(TPictureShare::TDetached{});
    TState start;
    start.Image = Image();
    if (GetSelection)
        start.Now = GetSelection();
    states_.push_back(std::move(start));
    index_ = 0;
    if (OnChange)
        OnChange();
}

std::string TUndoHistory::UndoName() const {
    return CanUndo() ? states_[index_].Name : std::string();
}

std::string TUndoHistory::RedoName() const {
    return CanRedo() ? states_[index_ + 1].Name : std::string();
}

void TUndoHistory::NoteSelection() {
    // While an operation has changed the form, its selection is that of a step not yet
    // recorded.
    if (GetSelection && !engine_.Changes().Pending() && !restoring_)
        states_[index_].Now = GetSelection();
}

void TUndoHistory::Changed(const TChangeReport &report) {
    // The nodes a load reads report one by one (a form opened, which clears the history
    // anyway); an operation that loads (a paste) reports once, gathered.
    if (restoring_ || (report.IsLoading && !report.Gathered))
        return;
    auto image = Image();
    TState &now = states_[index_];
    if (*image == *now.Image)
        return; // nothing of the form changed (a page shown, a setting of the view)
    if (report.Transient) {
        now.Image = std::move(image); // taken as it is, no step of the design
        return;
    }
    states_.resize(index_ + 1); // what could be redone is gone
    TState next;
    next.Image = std::move(image);
    next.Before = now.Now;
    if (GetSelection)
        next.After = next.Now = GetSelection();
    next.Name = report.Name.empty() ? std::string(kUnnamedStep) : report.Name;
    states_.push_back(std::move(next));
    if (states_.size() > limit_ + 1)
        states_.erase(states_.begin(), states_.begin() + (states_.size() - limit_ - 1));
    index_ = states_.size() - 1;
    if (OnChange)
        OnChange();
}

void TUndoHistory::GoTo(size_t index, const TSelectionPlace &selection) {
    TKPForm *form = engine_.Form();
    if (!form || index >= states_.size() || index == index_)
        return;
    restoring_ = true;
    if (BeforeRestore) {
        try {
            BeforeRestore();
        } catch (...) {
            restoring_ = false;
            throw;
        }
    }
    // Loaded as the engine's assignment loads a copy: the reports of the load are dropped
    // and one change of the form is told once the form is whole again.
    TChangeChannel &ch = engine_.Changes();
    ch.Open();
    try {
        TPictureShare::TUse use(*pictures_);
        TMemoryStream m;
        m.Data() = *states_[index].Image;
        m.Seek(0);
        form->Clear();
        form->LoadFromStream(m);
    } catch (...) {
        ch.CloseQuietly();
        restoring_ = false;
        engine_.Change(form, false);
        throw;
    }
    ch.CloseQuietly();
    index_ = index;
    try {
        engine_.Change(form, false);
        states_[index_].Now = selection;
        if (SetSelection)
            SetSelection(selection);
    } catch (...) {
        restoring_ = false;
        throw;
    }
    restoring_ = false;
    if (OnChange)
        OnChange();
}

void TUndoHistory::Undo() {
    if (CanUndo()) {
        const TSelectionPlace before = states_[index_].Before;
        GoTo(index_ - 1, before);
    }
}

void TUndoHistory::Redo() {
    if (CanRedo()) {
        const TSelectionPlace after = states_[index_ + 1].After;
        GoTo(index_ + 1, after);
    }
}

size_t TUndoHistory::MemoryBytes() const {
    size_t n = pictures_->Bytes() + pictures_->Count() * sizeof(TPicture);
    for (const TState &s : states_)
        n +=
            s.Image->capacity() + sizeof(TState) +
            (s.Before.Objects.size() + s.After.Objects.size() + s.Now.Objects.size()) * sizeof(int);
    return n;
}

} // namespace pressel
