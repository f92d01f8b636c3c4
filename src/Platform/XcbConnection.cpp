#include "Platform/XcbConnection.h"

#include <QGuiApplication>

#include <cstring>

namespace grabwire {

xcb_connection_t* QtConnection()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

TXcbConnection ConnectToDisplay(xcb_window_t& ARoot)
{
    ARoot = XCB_WINDOW_NONE;
    if (!QtOnX11()) {
        return {};
    }
    int screen = 0;
    TXcbConnection connection(xcb_connect(nullptr, &screen));
    if (xcb_connection_has_error(connection.get())) {
        return {};
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screen && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem <= 0) {
        return {};
    }
    ARoot = it.data->root;
    return connection;
}

xcb_atom_t InternAtom(xcb_connection_t* AConnection, const char* AName, bool AOnlyIfExists)
{
    const TXcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(AConnection,
                              xcb_intern_atom(AConnection, AOnlyIfExists ? 1 : 0,
                                              static_cast<uint16_t>(std::strlen(AName)), AName),
                              nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace grabwire
