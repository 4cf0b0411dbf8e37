// Qt's own dialogs and buttons follow the user's language, from the translations Qt installs.
#include "QtTranslations.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

QString Buttons() {
    QMessageBox box(QMessageBox::Question, "Pressel", "?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList texts;
    for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        texts << box.button(b)->text();
    return texts.join(' ');
}

// The main thing: the buttons of a message box in the language asked for, and back in
// Qt's English when a language has none.
void ExpectChineseButtons(const QLocale &locale) {
    ASSERT_TRUE(pressel::InstallQtTranslations(locale)) << "qt6-translations-l10n is missing";
    const QString chinese = Buttons();
    EXPECT_TRUE(chinese.contains(QStringLiteral("是")) && chinese.contains(QStringLiteral("否")) &&
                chinese.contains(QStringLiteral("取消")))
        << chinese.toStdString();
    EXPECT_FALSE(pressel::InstallQtTranslations(QLocale::c()));
    EXPECT_EQ(Buttons(), "&Yes &No Cancel");
}

TEST(QtTranslations, MessageBoxButtonsInTheLanguageAskedFor) {
    EXPECT_EQ(Buttons(), "&Yes &No Cancel");
    ExpectChineseButtons(QLocale(QLocale::Chinese, QLocale::China));
}

// Registered a second time with LANG=zh_CN.UTF-8: the user's own language is the default.
TEST(QtTranslations, FollowTheUserLanguage) {
    if (QLocale::system().language() != QLocale::Chinese)
        GTEST_SKIP() << "runs with LANG=zh_CN.UTF-8 (test gui_tests_zh_CN)";
    ExpectChineseButtons(QLocale::system());
}

} // namespace
