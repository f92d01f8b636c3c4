// Test driver of the next-click watch on a real X screen: two windows with known titles, each
// telling on stdout the button presses and releases it sees, and the watch telling the window it
// reports.
//
//   click_observer_driver    shows "Click Window A" and "Click Window B", prints
//                            "window TITLE ID" for each and "observing" once the watch runs;
//                            then "pressed TITLE" and "released TITLE" for each left button
//                            event of a window, "reported ID" and "stopped" when the watch
//                            reports, until killed
// Exit status 1 when the watch does not start.

#include "Platform/ClickObserver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

using namespace grabwire;

namespace {

void Say(const QString& ALine)
{
    std::printf("%s\n", qPrintable(ALine));
    std::fflush(stdout);
}

class TClickWindow final : public QWidget {
public:
    TClickWindow(const QRect& AGeometry, const QString& ATitle)
    {
        setWindowTitle(ATitle);
        setGeometry(AGeometry);
    }

protected:
    void mousePressEvent(QMouseEvent* AEvent) override
    {
        if (AEvent->button() == Qt::LeftButton) {
            Say(QStringLiteral("pressed %1").arg(windowTitle()));
        }
    }
    void mouseReleaseEvent(QMouseEvent* AEvent) override
    {
        if (AEvent->button() == Qt::LeftButton) {
            Say(QStringLiteral("released %1").arg(windowTitle()));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TClickWindow first(QRect(100, 150, 300, 200), QStringLiteral("Click Window A"));
    TClickWindow second(QRect(600, 150, 300, 200), QStringLiteral("Click Window B"));
    for (TClickWindow* window : {&first, &second}) {
        window->show();
        Say(QStringLiteral("window %1 %2").arg(window->windowTitle()).arg(window->winId()));
    }

    TNextClickObserver observer;
    QObject::connect(&observer, &TNextClickObserver::WindowClicked, [&observer](quint32 AWindow) {
        Say(QStringLiteral("reported %1").arg(AWindow));
        if (!observer.IsActive()) {
            Say(QStringLiteral("stopped"));
        }
    });
    if (!observer.Start()) {
        Say(QStringLiteral("start failed"));
        return 1;
    }
    Say(QStringLiteral("observing"));
    return app.exec();
}
