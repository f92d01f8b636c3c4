#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace grabwire {

// The clipboard of a Wayland session through wl-clipboard's tools ("wl-copy", "wl-paste"),
// started with an argument vector. They reach the clipboard through the compositor's
// data-control protocol where it offers one, so the clipboard is set and read even when no
// window of ours has the keyboard focus (Qt's own clipboard needs it).

// Offers AData as AMimeType until something else is copied; false (logged) when "wl-copy"
// cannot be run or fails.
bool WaylandCopy(const QByteArray& AData, const QString& AMimeType);
// The types the clipboard offers now; empty when it is empty or cannot be read.
QStringList WaylandPasteTypes();
// The clipboard's content as AMimeType; empty when it has none.
QByteArray WaylandPaste(const QString& AMimeType);

} // namespace grabwire
