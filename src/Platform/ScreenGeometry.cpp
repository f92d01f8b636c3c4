/*
 * Measures the desktop through Qt's primary screen, which both functions get from one guarded
 * helper.
 */
#include "Platform/ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace grabwire {

namespace {

QScreen* PrimaryScreen()
{
    // The cast also fails for a plain QCoreApplication, which has no screens.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        return nullptr;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

std::optional<int> VirtualScreenWidth()
{
    if (QScreen* screen = PrimaryScreen()) {
        // Spans all screens of the virtual desktop: 1920 and 1280 side by side give 3200.
        return screen->virtualGeometry().width();
    }
    return std::nullopt;
}

std::optional<int> PrimaryScreenHeight()
{
    if (QScreen* screen = PrimaryScreen()) {
        return screen->geometry().height();
    }
    return std::nullopt;
}

} // namespace grabwire
