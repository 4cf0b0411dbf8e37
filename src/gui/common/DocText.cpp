/*
 * Converts text between the documents' system code page, the screen's QString and the file
 * system's name bytes; MessageText takes strict UTF-8 first and falls back to the code page on any
 * decoding error.
 */
#include "common/DocText.h"

#include "text/CodePage.h"

#include <QFile>
#include <QStringDecoder>

namespace pressel {

QString DocText(std::string_view text) {
    return QString::fromStdString(CodePage::System().ToUtf8(text));
}

std::string DocString(const QString &text) {
    return CodePage::System().FromUtf8(text.toStdString());
}

QString MessageText(std::string_view text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return utf8.hasError() ? DocText(text) : s;
}

std::string FileNameBytes(const QString &name) {
    return QFile::encodeName(name).toStdString();
}

QString FileNameText(const std::string &name) {
    return QFile::decodeName(name.c_str());
}

} // namespace pressel
