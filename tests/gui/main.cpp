// The widget tests run on the offscreen platform with their settings folders in a fresh
// temporary folder, so no test reads or writes the user's own settings.
#include "QtPlatform.h"
#include "formats/StandardFormats.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QByteArray root = home.path().toUtf8();
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("PRESSEL_HOME", (root + "/pressel").constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_MAX_CACHED_GLYPH_SIZE", "512", 0);
    pressel::LoadFontRules();
    QApplication app(argc, argv);
    pressel::EnsureGuiApplication();
    pressel::RegisterStandardFormats();
    return RUN_ALL_TESTS();
}
