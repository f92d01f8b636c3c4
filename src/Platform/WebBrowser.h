#pragma once

#include <QUrl>

namespace grabwire {

// Hands AUrl to the user's web browser (through the desktop's URL handlers). False when it
// could not be handed over: no browser, a broken address, or no GUI application to ask.
bool OpenInBrowser(const QUrl& AUrl);

} // namespace grabwire
