#pragma once

#include <QString>

namespace grabwire {

// Puts AText on the system clipboard. The clipboard belongs to the main thread, so the call is
// handed over to it and waited for; without a GUI application nothing happens (logged).
void SetClipboardText(const QString& AText);
// The clipboard's text, read on the main thread; empty without a GUI application.
QString GetClipboardText();

} // namespace grabwire
