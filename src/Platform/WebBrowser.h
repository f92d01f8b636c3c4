#pragma once

#include <QUrl>

namespace grabwire {

// Whether AUrl may be handed to the browser: an http or https address with a host.
bool IsBrowserLink(const QUrl& AUrl);

// Hands AUrl to the user's web browser (through the desktop's URL handlers). False when it
// could not be handed over: no browser, a broken address, or no GUI application to ask. Only
// web addresses are handed over; any other is refused and logged.
bool OpenInBrowser(const QUrl& AUrl);

} // namespace grabwire
