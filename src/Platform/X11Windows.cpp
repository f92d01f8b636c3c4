#include "Platform/X11Windows.h"

#include "Platform/XcbConnection.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace grabwire {

namespace {

template <class T> using TReply = TXcbReply<T>;

xcb_connection_t* Connection()
{
    return QtConnection();
}

xcb_window_t RootWindow(xcb_connection_t* AConnection)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(AConnection));
    return it.rem > 0 ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t Atom(xcb_connection_t* AConnection, const char* AName)
{
    return InternAtom(AConnection, AName, true);
}

// The whole value of a window property, or nothing.
TReply<xcb_get_property_reply_t> Property(xcb_connection_t* AConnection, xcb_window_t AWindow,
                                          xcb_atom_t AProperty, xcb_atom_t AType)
{
    if (AProperty == XCB_ATOM_NONE) {
        return nullptr;
    }
    TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        AConnection, xcb_get_property(AConnection, 0, AWindow, AProperty, AType, 0, 1 << 20),
        nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE || xcb_get_property_value_length(reply.get()) <= 0) {
        return nullptr;
    }
    return reply;
}

QString CutAtNul(QString AText)
{
    const qsizetype nul = AText.indexOf(QChar(u'\0'));
    if (nul >= 0) {
        AText.truncate(nul);
    }
    return AText;
}

QString WindowTitle(xcb_connection_t* AConnection, xcb_window_t AWindow)
{
    const xcb_atom_t utf8 = Atom(AConnection, "UTF8_STRING");
    if (auto name = Property(AConnection, AWindow, Atom(AConnection, "_NET_WM_NAME"), utf8)) {
        return CutAtNul(
            QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                              xcb_get_property_value_length(name.get())));
    }
    if (auto name = Property(AConnection, AWindow, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY)) {
        const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(name.get())),
                               xcb_get_property_value_length(name.get()));
        return CutAtNul(name->type == utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes));
    }
    return {};
}

} // namespace

QRect NativeToLogical(const QRect& ANative)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return ANative;
    }
    const QPoint center = ANative.center();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QRect native(logical.topLeft(), logical.size() * ratio);
        if (!native.contains(center)) {
            continue;
        }
        if (ratio == 1.0) {
            return ANative;
        }
        const QPoint origin = logical.topLeft();
        const QPointF topLeft = QPointF(ANative.topLeft() - origin) / ratio + QPointF(origin);
        const QPointF size = QPointF(ANative.width(), ANative.height()) / ratio;
        return QRect(topLeft.toPoint(), QSize(qRound(size.x()), qRound(size.y())));
    }
    return ANative;
}

QList<QRect> VisibleWindowFrames()
{
    QList<QRect> frames;
    xcb_connection_t* connection = Connection();
    if (!connection) {
        return frames;
    }
    const xcb_window_t root = RootWindow(connection);
    const TReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) {
        return frames;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // All requests first, then the answers: one round trip instead of one per window.
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (int i = 0; i < count; ++i) {
        attributeCookies.push_back(xcb_get_window_attributes(connection, children[i]));
        geometryCookies.push_back(xcb_get_geometry(connection, children[i]));
    }
    // The tree lists the children bottom-most first.
    for (int i = 0; i < count; ++i) {
        const TReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, attributeCookies[i], nullptr));
        const TReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, geometryCookies[i], nullptr));
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        const int border = geometry->border_width;
        const QRect native(geometry->x, geometry->y, geometry->width + 2 * border,
                           geometry->height + 2 * border);
        frames.prepend(NativeToLogical(native));
    }
    return frames;
}

uint32_t LastForeignWindow(uint32_t AActive, const QList<TClientWindow>& AStacked,
                           const QSet<uint32_t>& AOwn)
{
    if (AActive != 0 && !AOwn.contains(AActive)) {
        return AActive;
    }
    for (const TClientWindow& window : AStacked) {
        if (window.Shown && window.Normal && !AOwn.contains(window.Id)) {
            return window.Id;
        }
    }
    return 0;
}

uint32_t LastForeignActiveWindow(const QSet<uint32_t>& AOwn)
{
    xcb_connection_t* connection = Connection();
    if (!connection) {
        return 0;
    }
    const xcb_window_t root = RootWindow(connection);
    uint32_t active = 0;
    if (auto value
        = Property(connection, root, Atom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW)) {
        active = *static_cast<const uint32_t*>(xcb_get_property_value(value.get()));
    }
    if (active != 0 && !AOwn.contains(active)) {
        return active;
    }
    QList<TClientWindow> stacked;
    if (auto list = Property(connection, root, Atom(connection, "_NET_CLIENT_LIST_STACKING"),
                             XCB_ATOM_WINDOW)) {
        const auto* ids = static_cast<const uint32_t*>(xcb_get_property_value(list.get()));
        const int count = xcb_get_property_value_length(list.get()) / 4;
        const xcb_atom_t type = Atom(connection, "_NET_WM_WINDOW_TYPE");
        const xcb_atom_t normal = Atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL");
        const xcb_atom_t dialog = Atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG");
        // The list runs bottom-most first.
        for (int i = count - 1; i >= 0; --i) {
            TClientWindow window;
            window.Id = ids[i];
            const TReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, ids[i]), nullptr));
            window.Shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            // A window without a type is a normal one.
            const auto types = Property(connection, ids[i], type, XCB_ATOM_ATOM);
            const xcb_atom_t first = types
                ? *static_cast<const xcb_atom_t*>(xcb_get_property_value(types.get()))
                : normal;
            window.Normal = first == normal || first == dialog;
            stacked.append(window);
        }
    }
    return LastForeignWindow(active, stacked, AOwn);
}

bool WindowFrameAndTitle(uint32_t AWindow, QRect& AFrame, QString& ATitle)
{
    xcb_connection_t* connection = Connection();
    if (!connection || AWindow == XCB_WINDOW_NONE) {
        return false;
    }
    const xcb_window_t root = RootWindow(connection);
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, AWindow), nullptr));
    const TReply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, AWindow, root, 0, 0), nullptr));
    if (!geometry || !position) {
        return false;
    }
    const int border = geometry->border_width;
    QRect native(position->dst_x - border, position->dst_y - border, geometry->width + 2 * border,
                 geometry->height + 2 * border);
    // The window manager's decoration around the client: left, right, top, bottom.
    if (auto extents = Property(connection, AWindow, Atom(connection, "_NET_FRAME_EXTENTS"),
                                XCB_ATOM_CARDINAL)) {
        if (xcb_get_property_value_length(extents.get()) >= 16) {
            const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
            native.adjust(-static_cast<int>(e[0]), -static_cast<int>(e[2]), static_cast<int>(e[1]),
                          static_cast<int>(e[3]));
        }
    }
    AFrame = NativeToLogical(native);
    ATitle = WindowTitle(connection, AWindow);
    return true;
}

} // namespace grabwire
