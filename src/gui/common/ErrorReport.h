// How an error that an event handler of a window catches reaches the user: the
// application's error box, shown after the event is done (never from inside a paint).
// Tests replace the box with a handler of their own.
#pragma once
#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace pressel {

// Shows the message in an error box over parent, from the event loop.
void ReportError(QWidget *parent, const QString &message);
void ReportError(QWidget *parent, const std::exception &error);
// Replaces the error box (nullptr restores it); returns the handler that was in force.
using TErrorHandler = std::function<void(const QString &message)>;
TErrorHandler SetErrorHandler(TErrorHandler handler);

} // namespace pressel
