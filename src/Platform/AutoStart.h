#pragma once

#include <QByteArray>
#include <QString>

namespace grabwire {

// Starting with the desktop session: the XDG autostart entry "grabwire.desktop" in
// $XDG_CONFIG_HOME/autostart (default ~/.config/autostart), which session managers run at log-in.
QString AutoStartEntryFileName();

// The entry's text for the program AProgram (an absolute path).
QByteArray AutoStartEntry(const QString& AProgram);

// With AOn, writes the entry for this program (atomically; an identical entry is left as it
// is); without, removes the entry when there is one. Raises EInOutError when the folder or the
// entry cannot be written or removed; a failed write leaves the old entry, or none, in place.
void ApplyAutoStartEntry(bool AOn);
// The same for the program AProgram; raises EArgumentException for a relative path.
void ApplyAutoStartEntry(bool AOn, const QString& AProgram);

} // namespace grabwire
