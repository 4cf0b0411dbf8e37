/*
 * Sends each error either to one process-wide handler that tests can swap, or to a critical box
 * queued on the event loop.
 */
#include "common/ErrorReport.h"

#include "text/CodePage.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace pressel {

namespace {
TErrorHandler &Handler() {
    static TErrorHandler handler;
    return handler;
}
} // namespace

TErrorHandler SetErrorHandler(TErrorHandler handler) {
    TErrorHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

void ReportError(QWidget *parent, const QString &message) {
    if (Handler()) {
        Handler()(message);
        return;
    }
    // QPointer becomes null if parent is destroyed before the queued box runs, so the box then
    // opens without a parent.
    QPointer<QWidget> owner(parent);
    QTimer::singleShot(0, [owner, message] {
        QMessageBox::critical(owner ? owner->window() : nullptr, QString(), message);
    });
}

void ReportError(QWidget *parent, const std::exception &error) {
    // Messages carry document texts in the system code page.
    ReportError(parent, QString::fromStdString(CodePage::System().ToUtf8(error.what())));
}

} // namespace pressel
