#include "Platform/WebBrowser.h"

#include "Utils/Logger.h"
#include "Utils/WebClient.h"

#include <QDesktopServices>
#include <QGuiApplication>

namespace grabwire {

bool IsBrowserLink(const QUrl& AUrl)
{
    return IsWebUrl(AUrl);
}

bool OpenInBrowser(const QUrl& AUrl)
{
    // Links come from the service's answers and the stored history: any other scheme would let
    // them start a local file or a script through the desktop's handlers.
    if (!IsBrowserLink(AUrl)) {
        VxLog(QStringLiteral("OpenInBrowser: \"%s\" is no web address and is not opened"),
              {AUrl.toDisplayString()});
        return false;
    }
    // The desktop's services belong to the GUI application; without one there is no browser.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    return QDesktopServices::openUrl(AUrl);
}

} // namespace grabwire
