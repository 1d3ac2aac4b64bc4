/*
 * Gives a test class its whole main(): directories are made ready, the application is built, and
 * the test object runs inside it.
 */
#pragma once
// main() for a test: the program's own application object, then the test class.

#include "platform/Application.h"

#include <QDir>
#include <QTest>

// The directories named by the variables that are set come first, so they exist before the
// application's constructor runs. The test object is built after the application, so its members
// may rely on one. qExec's result becomes the exit code, non-zero when a test failed.
#define TOCKLY_TEST_MAIN(TestObject)                                                         \
    int main(int argc, char** argv)                                                          \
    {                                                                                        \
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})               \
            if (qEnvironmentVariableIsSet(var))                                              \
                QDir().mkpath(qEnvironmentVariable(var));                                    \
        platform::Application app(argc, argv);                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                             \
        TestObject tc;                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                           \
        return QTest::qExec(&tc, argc, argv);                                                \
    }
