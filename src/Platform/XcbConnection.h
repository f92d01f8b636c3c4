#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace grabwire {

// Owners of what xcb hands out, for the helpers that talk to the X server beside Qt.
struct TXcbFree {
    // xcb allocates its replies with malloc; this deleter is their RAII owner.
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc)
    void operator()(void* AReply) const noexcept { std::free(AReply); }
};
template <class T> using TXcbReply = std::unique_ptr<T, TXcbFree>;

struct TXcbDisconnect {
    void operator()(xcb_connection_t* AConnection) const noexcept { xcb_disconnect(AConnection); }
};
using TXcbConnection = std::unique_ptr<xcb_connection_t, TXcbDisconnect>;

// Qt's own connection when it draws on an X display (a GUI application on the xcb platform);
// null otherwise.
xcb_connection_t* QtConnection();
inline bool QtOnX11()
{
    return QtConnection() != nullptr;
}

// A connection of our own to the X display and the root window of its default screen; empty
// when there is no X11 display or it cannot be reached.
TXcbConnection ConnectToDisplay(xcb_window_t& ARoot);

// The atom of that name; with AOnlyIfExists, none when the server does not know it yet.
xcb_atom_t InternAtom(xcb_connection_t* AConnection, const char* AName, bool AOnlyIfExists);

} // namespace grabwire
