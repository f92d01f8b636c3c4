// Shared main of the test executables: a Qt application on the main thread (the operations'
// state changes are delivered there) and private XDG folders for the whole run.

#include "TestEnvironment.h"
#include "Utils/TransferHelper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

#include <cstring>

int main(int argc, char** argv)
{
    // Every test program can be the transfer helper of its own tests, as the program is its own.
    if (argc == 2 && std::strcmp(argv[1], grabwire::TransferHelperArgument) == 0) {
        return grabwire::RunTransferHelper();
    }
    grabwire::test::TIsolatedEnvironment environment;
    // The desktop's session bus is not the tests': a balloon shown there would reach the user's
    // notifications. Tests that need a bus start their own.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QByteArrayLiteral("unix:path=") + QFile::encodeName(environment.Root())
                + QByteArrayLiteral("/no-session-bus"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
