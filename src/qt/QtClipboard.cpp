/*
 * Connects the engine's clipboard to Qt's system clipboard: text crosses as UTF-8 converted from
 * and to the system code page, and metafiles cross as raw bytes under both EMF MIME types.
 */
#include "QtClipboard.h"
#include "text/CodePage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pressel {

namespace {
// SetMetafile writes both types; GetMetafile takes the first one present, so image/x-emf wins.
const char *const kEmfTypes[] = {"image/x-emf", "image/emf"};
}

std::string QtClipboard::GetText() {
    QString t = QGuiApplication::clipboard()->text();
    // Qt gives UTF-8, which the engine's text needs in the system code page.
    return CodePage::System().FromUtf8(t.toStdString());
}

void QtClipboard::SetText(const std::string &text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(CodePage::System().ToUtf8(text)));
}

std::string QtClipboard::GetMetafile() {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    for (const char *type : kEmfTypes)
        if (data->hasFormat(type)) {
            QByteArray b = data->data(type);
            return std::string(b.constData(), size_t(b.size()));
        }
    return {};
}

void QtClipboard::SetMetafile(const std::string &emf) {
    auto *data = new QMimeData; // the clipboard takes it over
    QByteArray b(emf.data(), qsizetype(emf.size()));
    // The same bytes go under each type.
    for (const char *type : kEmfTypes)
        data->setData(type, b);
    QGuiApplication::clipboard()->setMimeData(data);
}

void QtClipboard::Install() {
    static QtClipboard clipboard;
    IClipboard::Install(&clipboard);
}

} // namespace pressel
