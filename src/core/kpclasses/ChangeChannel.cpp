/*
 * Routes change reports to subscribed listeners and gathers the reports made inside nested scopes
 * into one report, told when the outermost scope closes. The listener table lives in a shared
 * TState that the channel owns. Each TChangeSubscription sees that table only through a weak
 * pointer, so a handle can outlive its channel and unsubscribes by id. Report either tells a
 * change at once or, while a scope is open, notes its loading flag, design flag and name in the
 * pending fields. Close turns the pending fields into one gathered report, CloseQuietly rolls them
 * back, and TChangeScope ties Open and Close to a block.
 */
#include "kpclasses/ChangeChannel.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace pressel {

struct TChangeSubscription::TState {
    std::vector<std::pair<uint64_t, std::shared_ptr<TChangeListener>>> listeners;
    // Starts at 1, so the id 0 of a default or moved-from handle never matches a listener.
    uint64_t nextId = 1;
};

TChangeSubscription::TChangeSubscription(TChangeSubscription &&other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

TChangeSubscription &TChangeSubscription::operator=(TChangeSubscription &&other) noexcept {
    if (this != &other) {
        // Unsubscribes this handle's own listener first; otherwise that listener would stay
        // subscribed with nothing left to remove it.
        Reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

TChangeSubscription::~TChangeSubscription() {
    Reset();
}

void TChangeSubscription::Reset() {
    // When the channel's state is already gone the lock fails and there is nothing to erase.
    if (auto s = state_.lock())
        std::erase_if(s->listeners, [this](const auto &l) { return l.first == id_; });
    state_.reset();
    id_ = 0;
}

bool TChangeSubscription::Active() const {
    auto s = state_.lock();
    // False for a default or moved-from handle, after Reset, and once the channel's state is gone.
    return s && std::any_of(s->listeners.begin(), s->listeners.end(),
                            [this](const auto &l) { return l.first == id_; });
}

TChangeChannel::TChangeChannel() : state_(std::make_shared<TChangeSubscription::TState>()) {}

TChangeChannel::~TChangeChannel() = default;

TChangeSubscription TChangeChannel::Subscribe(TChangeListener listener) {
    uint64_t id = state_->nextId++;
    // The function is held by shared_ptr, so Tell's copy of the table keeps it alive while it
    // runs, even if it unsubscribes itself.
    state_->listeners.emplace_back(id, std::make_shared<TChangeListener>(std::move(listener)));
    return TChangeSubscription(state_, id);
}

size_t TChangeChannel::ListenerCount() const {
    return state_->listeners.size();
}

std::string TChangeChannel::CurrentName() const {
    // scopes_ runs outermost first, so the outermost named scope wins: Open("Align"), Open(""),
    // Open("Nudge") gives "Align".
    for (const TFrame &f : scopes_)
        if (!f.Name.empty())
            return f.Name;
    return {};
}

bool TChangeChannel::CurrentTransient() const {
    return std::any_of(scopes_.begin(), scopes_.end(), [](const TFrame &f) { return f.Transient; });
}

void TChangeChannel::Report(TKorvanStream *object, bool isLoading) {
    if (!scopes_.empty()) {
        pending_ = true;
        pendingLoading_ = pendingLoading_ || isLoading;
        // Set once any noted change came with no transient scope open; a change inside Open("",
        // true) leaves it as it was.
        pendingDesign_ = pendingDesign_ || !CurrentTransient();
        // Only the first noted change fixes the name; later changes under other names do not
        // replace it.
        if (pendingName_.empty())
            pendingName_ = CurrentName(); // an inner scope's name, before it closes
        return;
    }
    TChangeReport r;
    r.Object = object;
    r.IsLoading = isLoading;
    Tell(r);
}

void TChangeChannel::Open(std::string name, bool transient) {
    // PendingAtOpen records whether changes were already noted, for CloseQuietly to restore.
    scopes_.push_back({std::move(name), transient, pending_});
}

void TChangeChannel::Close() {
    if (scopes_.empty())
        return;
    // Inner scopes just pop; what they noted stays pending for the outermost close.
    if (scopes_.size() > 1) {
        scopes_.pop_back();
        return;
    }
    TChangeReport r;
    // Read before the frame is popped: the outermost frame's own name, else the name noted with
    // the first change.
    r.Name = scopes_.back().Name.empty() ? std::move(pendingName_) : scopes_.back().Name;
    // Cleared whether or not a report follows, so the next outermost scope starts without a name.
    pendingName_.clear();
    scopes_.pop_back();
    // No change came in the scope: nothing is told.
    if (!pending_)
        return;
    r.Object = Whole ? Whole() : nullptr;
    r.IsLoading = pendingLoading_;
    // Transient only when every noted change came inside a transient scope.
    r.Transient = !pendingDesign_;
    r.Gathered = true;
    // Cleared before Tell, so a scope that a listener opens while being told starts with nothing
    // pending.
    pending_ = pendingLoading_ = pendingDesign_ = false;
    Tell(r);
}

void TChangeChannel::CloseQuietly() {
    if (scopes_.empty())
        return;
    // Back to what was pending when this frame opened: changes noted only inside the dropped scope
    // stop being pending, unless some were pending before it.
    pending_ = scopes_.back().PendingAtOpen;
    if (!pending_) {
        pendingLoading_ = pendingDesign_ = false;
        pendingName_.clear();
    }
    scopes_.pop_back();
}

void TChangeChannel::Tell(const TChangeReport &report) {
    // The listeners as they are now; each is told only while it is still subscribed, and
    // holds its own function alive while it runs (it may unsubscribe itself).
    auto listeners = state_->listeners;
    // The loop reads the table through this local reference, which keeps the table alive even if a
    // listener drops the channel's own reference.
    auto state = state_;
    for (const auto &[id, fn] : listeners) {
        const auto &now = state->listeners;
        uint64_t wanted = id;
        // A listener subscribed during this round is not in the copy and is first told on the next
        // report.
        if (std::none_of(now.begin(), now.end(),
                         [wanted](const auto &l) { return l.first == wanted; }))
            continue;
        (*fn)(report);
    }
}

// Records the count of uncaught exceptions now, so the destructor can tell unwinding from a normal
// exit even when the scope is made inside a handler during unwinding.
TChangeScope::TChangeScope(TChangeChannel *channel, std::string name, bool transient)
    : channel_(channel), exceptions_(std::uncaught_exceptions()) {
    if (channel_)
        channel_->Open(std::move(name), transient);
}

TChangeScope::~TChangeScope() noexcept(false) {
    if (!channel_)
        return;
    if (std::uncaught_exceptions() > exceptions_) {
        // Leaving by an exception: what changed so far is still told, but a listener's
        // failure must not replace the exception on its way.
        try {
            channel_->Close();
        } catch (...) {
        }
        return;
    }
    // On a normal exit an exception thrown by a listener leaves the destructor, which
    // noexcept(false) allows.
    channel_->Close();
}

} // namespace pressel
