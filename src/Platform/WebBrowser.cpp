#include "Platform/WebBrowser.h"

#include <QDesktopServices>
#include <QGuiApplication>

namespace grabwire {

bool OpenInBrowser(const QUrl& AUrl)
{
    // The desktop's services belong to the GUI application; without one there is no browser.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    return QDesktopServices::openUrl(AUrl);
}

} // namespace grabwire
