#pragma once

#include <QString>

namespace grabwire {

// Tells the user AText once per run for each AKey: a line in the log and a desktop notification
// (the balloon of the notification area, through org.freedesktop.Notifications), for what the
// platform layer finds out about the desktop by itself. Main thread only.
void TellOnce(const QString& AKey, const QString& AText);

} // namespace grabwire
