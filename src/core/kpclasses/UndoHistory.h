// The undo history of the designer: a subscriber of the engine's change channel that
// keeps, after every operation that changed the form, the form's binary image with its
// pictures held by reference in one detached picture share (a 5 MB scan is kept once, not
// once per step). A step is named after its operation (the scope's name); undo and redo
// load the image of the step before or after it and give back the selection of that
// moment. Reports of transient scopes (values typed in, a batch run) and the single
// reports of nodes being loaded make no step. Qt-free: the window only shows its names and calls
// Undo and Redo.
#pragma once
#include "korvanstream/PictureShare.h"
#include "kpclasses/ChangeChannel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pressel {

class TKPEngine;

// Where the selection was, by position: objects keep no identity across an undo.
struct TSelectionPlace {
    int Page = -1;             // the page shown
    bool PageSelected = false; // the page itself
    bool FormSelected = false; // the form itself
    std::vector<int> Objects;  // child indexes on the page shown
    std::vector<int> Defaults; // child indexes of the form's default objects
    bool operator==(const TSelectionPlace &) const = default;
};

class TUndoHistory {
public:
    // Steps kept at most; the oldest go first.
    static constexpr size_t kDefaultLimit = 100;
    // The name of a step whose operation had none.
    static constexpr const char *kUnnamedStep = "修改";

    explicit TUndoHistory(TKPEngine &engine, size_t limit = kDefaultLimit);
    ~TUndoHistory();
    TUndoHistory(const TUndoHistory &) = delete;
    TUndoHistory &operator=(const TUndoHistory &) = delete;

    // The selection now, and how to show one again; both optional.
    std::function<TSelectionPlace()> GetSelection;
    std::function<void(const TSelectionPlace &)> SetSelection;
    // Called before the form is replaced: whoever keeps pointers to its nodes (the
    // selection) lets go of them.
    std::function<void()> BeforeRestore;
    // The steps changed: a step recorded, undone, redone or the history cleared.
    std::function<void()> OnChange;

    // The form as it is now is the start: no step to undo or redo (a new or opened form).
    void Clear();
    bool CanUndo() const { return index_ > 0; }
    bool CanRedo() const { return index_ + 1 < states_.size(); }
    // UTF-8 names of the step undo and redo would take back or do again.
    std::string UndoName() const;
    std::string RedoName() const;
    void Undo();
    void Redo();
    // Steps recorded and the current position among them (0 is the start).
    size_t StepCount() const { return states_.size() - 1; }
    size_t Position() const { return index_; }
    // The selection moved (outside an operation that changed the form): the current state
    // remembers it.
    void NoteSelection();
    // Bytes held by the history: the images of every state and the pictures they share.
    size_t MemoryBytes() const;

private:
    struct TState {
        std::shared_ptr<const std::string> Image;
        std::string Name;       // of the step that led here
        TSelectionPlace Before; // the selection the step started from (undo shows it)
        TSelectionPlace After;  // the selection the step left (redo shows it)
        TSelectionPlace Now;    // the selection last seen in this state
    };
    void Changed(const TChangeReport &report);
    std::shared_ptr<const std::string> Image();
    void GoTo(size_t index, const TSelectionPlace &selection);

    TKPEngine &engine_;
    size_t limit_;
    std::unique_ptr<TPictureShare> pictures_;
    std::vector<TState> states_;
    size_t index_ = 0;
    bool restoring_ = false;
    TChangeSubscription subscription_;
};

} // namespace pressel
