// The shared main of the interface's test programs: the temporary home of every test program, Qt's offscreen
// platform (X11 on a server of the program's own for the programs built with SONARIUM_UI_TEST_X11), the Fusion
// style and DejaVu Sans 10 (so that every machine lays windows out alike), and the tests run from inside the Qt
// main loop, as the program's code runs. A test that asked a shipped strings table for a key it lacks fails the
// run: a user would see the key.

#include "CRunLoop.h"
#include "StringsTable.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// Fontconfig and Qt keep caches and platform objects for the life of the process that they free with it, or not
// at all: not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\n"
           "leak:libQt6DBus.so\nleak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libfreetype.so\n";
}

#ifdef SONARIUM_UI_TEST_X11
// The programs of tests that need native X11 windows run on an X server of their own (Support/XvfbServer.cpp).
void sStartXServer();
#endif

namespace {

void sChoosePlatform()
{
#ifdef SONARIUM_UI_TEST_X11
    if (!GTEST_FLAG_GET(list_tests)) {
        sStartXServer();
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return;
    }
#endif
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

int sRunTestsInQtLoop(int argc, char** argv)
{
    sChoosePlatform();
    // The application object outlives every test: Qt's own statics are gone before a static of ours could go.
    auto* application = new QApplication(argc, argv);
    // Tests close their windows one after the other: the last one closed must not end the loop they run in.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
    Host::CRunLoop::setUpMain(Host::CRunLoop::EBody::kQt);

    int result = 1;
    QTimer::singleShot(0, application, [&result] {
        result = RUN_ALL_TESTS();
        for (const std::string& key : StringsTable::getMissingShippedKeys()) {
            fprintf(stderr, "a test asked a shipped strings table for a key it lacks: %s\n", key.c_str());
            result = 1;
        }
        QCoreApplication::exit(0);
    });
    QApplication::exec();

    return result;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static int sArgc = 1;
    static char* sArgv[] = {argv[0], nullptr};

    return runInTemporaryHome([] { return sRunTestsInQtLoop(sArgc, sArgv); });
}
