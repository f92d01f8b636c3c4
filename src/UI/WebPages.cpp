#include "UI/WebPages.h"

#include "Platform/WebBrowser.h"
#include "UI/CustomForm.h"
#include "Utils/Logger.h"

namespace grabwire {

namespace {

// Set once by the program at start and cleared at its end, on the main thread.
std::function<void(const QString&)>& FailureHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

} // namespace

bool OpenWebPage(const QUrl& AUrl)
{
    if (OpenInBrowser(AUrl)) {
        return true;
    }
    const QString address = AUrl.toDisplayString();
    VxLog(QStringLiteral("The web page \"%s\" could not be opened"), {address});
    if (const auto& handler = FailureHandler()) {
        handler(
            LocalizedText(WebPageNotOpenedText, QStringLiteral("The web page could not be opened."))
            + QStringLiteral("\r\n") + address);
    }
    return false;
}

void SetWebPageFailureHandler(std::function<void(const QString& AText)> AHandler)
{
    FailureHandler() = std::move(AHandler);
}

} // namespace grabwire
