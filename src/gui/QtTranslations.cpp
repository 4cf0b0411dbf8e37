/*
 * Keeps at most one translator installed by this function, tracked through a static QPointer. The
 * previous one is removed and deleted before the new one loads, so a failed load leaves Qt's
 * English texts.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace pressel {

bool InstallQtTranslations(const QLocale &locale) {
    static QPointer<QTranslator> installed;
    if (!qApp)
        return false;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto translator = new QTranslator(qApp);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace pressel
