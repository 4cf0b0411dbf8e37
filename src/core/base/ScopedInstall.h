// A process-wide service (canvas factory, printer backend, clipboard) installed for the
// lifetime of a guard: the service in force before comes back when the guard goes, also
// when a test fails half-way or an exception passes.
#pragma once
#include <utility>

namespace pressel {

// Service has static Current() and Install(Service *).
template <class Service> class TScopedInstall {
public:
    explicit TScopedInstall(Service *service) : saved_(Service::Current()) {
        Service::Install(service);
    }
    ~TScopedInstall() { Service::Install(saved_); }
    TScopedInstall(const TScopedInstall &) = delete;
    TScopedInstall &operator=(const TScopedInstall &) = delete;

private:
    Service *saved_;
};

// A process-wide setting held in a variable (a handler, a hook) set until the end of the
// scope; the earlier value comes back when the guard goes.
template <class T> class TScopedValue {
public:
    TScopedValue(T &slot, T value) : slot_(slot), saved_(std::move(slot)) {
        slot_ = std::move(value);
    }
    ~TScopedValue() { slot_ = std::move(saved_); }
    TScopedValue(const TScopedValue &) = delete;
    TScopedValue &operator=(const TScopedValue &) = delete;

private:
    T &slot_;
    T saved_;
};

} // namespace pressel
