// Main of every test program: a QApplication on the offscreen platform, so
// that widgets, pixmaps and queued signals work without a display, and the
// tests of one source file when --test_file names it.
#include "support/file_selection.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Actions read user settings (password key words, the help address): no
    // test may see or change the user's own, and every program starts from
    // none. The folder goes when main returns.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid()) {
        std::fprintf(stderr, "cannot create a folder for the test settings: %s\n",
                     qPrintable(settingsFolder.errorString()));
        return 1;
    }
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, settingsFolder.filePath("user"));
        QSettings::setPath(format, QSettings::SystemScope, settingsFolder.filePath("system"));
    }

    ::testing::InitGoogleTest(&argc, argv);
    if (!selectTestFile(&argc, argv))
        return 1;
    return RUN_ALL_TESTS();
}
