#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace grabwire {

// The text id of the balloon that tells a web page could not be opened.
constexpr int WebPageNotOpenedText = 2010;

// Opens a web page in the user's browser. A page that cannot be opened (no browser, a broken
// address) is logged and told through the handler below; false then.
bool OpenWebPage(const QUrl& AUrl);

// Where the program tells the user of a page that could not be opened: the tray's balloon.
// Without one, only the log knows.
void SetWebPageFailureHandler(std::function<void(const QString& AText)> AHandler);

} // namespace grabwire
