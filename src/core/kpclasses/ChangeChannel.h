// The one way a change of the form reaches those who follow it (the displays, the
// inspector, the caption, the undo history): subscriptions with handles, and one nesting
// scope that gathers the reports of one operation (a drag, an align, a paste, an
// inspector write on many objects, a batch run) into a single report at its end.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pressel {

class TKorvanStream;

struct TChangeReport {
    // The changed node; for the one report of a scope, the whole (the form).
    TKorvanStream *Object = nullptr;
    bool IsLoading = false;
    // The one report of a scope that gathered one or more changes.
    bool Gathered = false;
    // Every change it stands for came inside a transient scope: no step of the design
    // (values typed in, a batch run's fills).
    bool Transient = false;
    // The name of the outermost named scope open when the change came (the command's).
    std::string Name;
};

using TChangeListener = std::function<void(const TChangeReport &)>;

class TChangeChannel;

// Keeps a listener subscribed while it lives; destroying or resetting it unsubscribes.
// It may outlive its channel.
class TChangeSubscription {
public:
    TChangeSubscription() = default;
    TChangeSubscription(TChangeSubscription &&other) noexcept;
    TChangeSubscription &operator=(TChangeSubscription &&other) noexcept;
    TChangeSubscription(const TChangeSubscription &) = delete;
    TChangeSubscription &operator=(const TChangeSubscription &) = delete;
    ~TChangeSubscription();
    void Reset();
    bool Active() const;

private:
    friend class TChangeChannel;
    struct TState;
    TChangeSubscription(std::weak_ptr<TState> state, uint64_t id)
        : state_(std::move(state)), id_(id) {}
    std::weak_ptr<TState> state_;
    uint64_t id_ = 0;
};

class TChangeChannel {
public:
    TChangeChannel();
    ~TChangeChannel();
    TChangeChannel(const TChangeChannel &) = delete;
    TChangeChannel &operator=(const TChangeChannel &) = delete;

    // Listeners are told in the order they subscribed; one that subscribes or
    // unsubscribes others while it is told is safe (only those still there are told).
    [[nodiscard]] TChangeSubscription Subscribe(TChangeListener listener);
    size_t ListenerCount() const;

    // What a gathered report names as its object (the form).
    std::function<TKorvanStream *()> Whole;

    // A change: told at once outside any scope, else noted for the scope's end.
    void Report(TKorvanStream *object, bool isLoading);

    // Scopes nest; the outermost one's end tells one report when any change came in it.
    // A name names the operation (the outermost name open when a change came wins); a
    // transient scope
    // marks its changes as no step of the design.
    void Open(std::string name = {}, bool transient = false);
    // Ends the innermost scope; one close more than opens does nothing.
    void Close();
    // Ends the innermost scope dropping what came in it: the reports noted before it
    // opened stay noted.
    void CloseQuietly();
    int Depth() const { return static_cast<int>(scopes_.size()); }
    bool Pending() const { return pending_; }
    // The name a gathered report would carry now; whether a transient scope is open.
    std::string CurrentName() const;
    bool CurrentTransient() const;

private:
    void Tell(const TChangeReport &report);
    struct TFrame {
        std::string Name;
        bool Transient = false;
        bool PendingAtOpen = false;
    };
    std::shared_ptr<TChangeSubscription::TState> state_;
    std::vector<TFrame> scopes_;
    bool pending_ = false;
    bool pendingLoading_ = false;
    bool pendingDesign_ = false; // a noted change came outside every transient scope
    std::string pendingName_;    // the name open when the first noted change came
};

// A scope for the length of a block; ends it on the way out, also on an exception.
class TChangeScope {
public:
    explicit TChangeScope(TChangeChannel &channel, std::string name = {}, bool transient = false)
        : TChangeScope(&channel, std::move(name), transient) {}
    // No channel (nullptr): no scope.
    explicit TChangeScope(TChangeChannel *channel, std::string name = {}, bool transient = false);
    ~TChangeScope() noexcept(false);
    TChangeScope(const TChangeScope &) = delete;
    TChangeScope &operator=(const TChangeScope &) = delete;

private:
    TChangeChannel *channel_;
    int exceptions_;
};

} // namespace pressel
