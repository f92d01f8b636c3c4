// Test driver of the tray desktop test: shows the tray icon and takes commands on its input,
// one a line; prints what happens, one line each:
//
//   tip URL | tip -   ->  a balloon carrying the link (or none)
//   start | stop      ->  the transfer animation
//   (icon clicked)    ->  "left" or "right"
//   (link opened)     ->  "opened URL"
//   "ready" once the notification area has taken the icon. It ends when its input closes.

#include "DriverInput.h"
#include "UI/TrayIcon.h"

#include <QApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <string>

using namespace grabwire;

namespace {

void Print(const QString& ALine)
{
    std::printf("%s\n", qPrintable(ALine));
    std::fflush(stdout);
}

// Takes the links the program would hand to the browser.
class TLinkCatcher final : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void Open(const QUrl& AUrl) { Print(QStringLiteral("opened ") + AUrl.toString()); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TLinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");

    TTrayIcon tray(QStringLiteral("Grabwire"));
    QObject::connect(&tray, &TTrayIcon::LeftClicked, [] { Print(QStringLiteral("left")); });
    QObject::connect(&tray, &TTrayIcon::RightClicked, [] { Print(QStringLiteral("right")); });
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            ready.stop();
            Print(QStringLiteral("ready"));
        }
    });
    ready.start(100);

    const test::TDriverInput input([&](const QString& ALine) {
        const QString command = ALine.section(u' ', 0, 0);
        const QString argument = ALine.section(u' ', 1);
        if (command == QStringLiteral("tip")) {
            tray.TrayTip(QStringLiteral("The link has been copied."), QStringLiteral("Upload"),
                         argument == QStringLiteral("-") ? QString() : argument, 1);
        } else if (command == QStringLiteral("start")) {
            tray.TrayStart();
        } else if (command == QStringLiteral("stop")) {
            tray.TrayStop();
        }
    });
    return QApplication::exec();
}

#include "TrayDriver.moc"
