#pragma once

#include <QGuiApplication>

namespace grabwire {

// Whether Qt draws through a Wayland compositor (one of the "wayland" platform plugins); false
// without a GUI application. The platform layer chooses its desktop facilities by it.
inline bool QtOnWayland()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
        && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace grabwire
