// The measuring end of bench/compare.sh on its private X server, with no toolkit of its own:
//   tray_probe tray     is the notification area: it takes the system tray selection, docks
//                       every icon that asks into a small panel, maps it and prints
//                       "dock <time ns> <pid of the icon's window>" once the server has
//                       mapped it.
//   tray_probe overlay  prints "overlay <time ns> <window>" for each window mapped that covers
//                       the whole screen (a capture overlay), as the server reports the map.
// Times are CLOCK_REALTIME nanoseconds, comparable with `date +%s%N` in the script.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

struct TFree {
    void operator()(void* AData) const { std::free(AData); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree>;

int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

xcb_atom_t Atom(xcb_connection_t* AConnection, const std::string& AName)
{
    const TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        AConnection, xcb_intern_atom(AConnection, 0, uint16_t(AName.size()), AName.c_str()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A round trip: everything sent before it has been carried out by the server.
void Sync(xcb_connection_t* AConnection)
{
    const TReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(AConnection, xcb_get_input_focus(AConnection), nullptr));
}

long WindowPid(xcb_connection_t* AConnection, xcb_window_t AWindow, xcb_atom_t APidAtom)
{
    const TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        AConnection, xcb_get_property(AConnection, 0, AWindow, APidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) {
        return 0;
    }
    return long(*static_cast<uint32_t*>(xcb_get_property_value(reply.get())));
}

int RunTray(xcb_connection_t* AConnection, xcb_screen_t* AScreen)
{
    const xcb_atom_t selection = Atom(AConnection, "_NET_SYSTEM_TRAY_S0");
    const xcb_atom_t opcode = Atom(AConnection, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t manager = Atom(AConnection, "MANAGER");
    const xcb_atom_t xembed = Atom(AConnection, "_XEMBED");
    const xcb_atom_t pidAtom = Atom(AConnection, "_NET_WM_PID");
    const xcb_atom_t orientation = Atom(AConnection, "_NET_SYSTEM_TRAY_ORIENTATION");
    const xcb_atom_t visualAtom = Atom(AConnection, "_NET_SYSTEM_TRAY_VISUAL");

    // The panel: a strip at the top right of the screen, out of the window manager's hands.
    const xcb_window_t panel = xcb_generate_id(AConnection);
    const uint32_t panelValues[] = {AScreen->white_pixel, 1};
    xcb_create_window(AConnection, XCB_COPY_FROM_PARENT, panel, AScreen->root,
                      int16_t(AScreen->width_in_pixels - 240), 0, 240, 24, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, AScreen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, panelValues);
    const uint32_t horizontal = 0;
    xcb_change_property(AConnection, XCB_PROP_MODE_REPLACE, panel, orientation, XCB_ATOM_CARDINAL,
                        32, 1, &horizontal);
    const uint32_t visual = AScreen->root_visual;
    xcb_change_property(AConnection, XCB_PROP_MODE_REPLACE, panel, visualAtom, XCB_ATOM_VISUALID,
                        32, 1, &visual);
    xcb_map_window(AConnection, panel);
    xcb_set_selection_owner(AConnection, panel, selection, XCB_CURRENT_TIME);

    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = AScreen->root;
    announce.type = manager;
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection;
    announce.data.data32[2] = panel;
    xcb_send_event(AConnection, 0, AScreen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announce));
    Sync(AConnection);
    std::printf("ready\n");
    std::fflush(stdout);

    int docked = 0;
    while (const TReply<xcb_generic_event_t> event{xcb_wait_for_event(AConnection)}) {
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            continue;
        }
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
        // SYSTEM_TRAY_REQUEST_DOCK
        if (message->type != opcode || message->data.data32[1] != 0) {
            continue;
        }
        const xcb_window_t icon = message->data.data32[2];
        const xcb_window_t socket = xcb_generate_id(AConnection);
        const uint32_t socketValues[] = {AScreen->white_pixel};
        xcb_create_window(AConnection, XCB_COPY_FROM_PARENT, socket, panel,
                          int16_t(216 - 24 * (docked % 10)), 0, 24, 24, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, AScreen->root_visual, XCB_CW_BACK_PIXEL,
                          socketValues);
        ++docked;
        xcb_map_window(AConnection, socket);
        xcb_reparent_window(AConnection, icon, socket, 0, 0);
        const uint32_t size[] = {24, 24};
        xcb_configure_window(AConnection, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             size);
        xcb_map_window(AConnection, icon);
        xcb_client_message_event_t embedded{};
        embedded.response_type = XCB_CLIENT_MESSAGE;
        embedded.format = 32;
        embedded.window = icon;
        embedded.type = xembed;
        embedded.data.data32[0] = XCB_CURRENT_TIME;
        embedded.data.data32[1] = 0; // XEMBED_EMBEDDED_NOTIFY
        embedded.data.data32[3] = socket;
        xcb_send_event(AConnection, 0, icon, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&embedded));
        Sync(AConnection);
        std::printf("dock %lld %ld\n", static_cast<long long>(NowNs()),
                    WindowPid(AConnection, icon, pidAtom));
        std::fflush(stdout);
    }
    return 0;
}

int RunOverlay(xcb_connection_t* AConnection, xcb_screen_t* AScreen)
{
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(AConnection, AScreen->root, XCB_CW_EVENT_MASK, &mask);
    Sync(AConnection);
    std::printf("ready\n");
    std::fflush(stdout);
    while (const TReply<xcb_generic_event_t> event{xcb_wait_for_event(AConnection)}) {
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
            continue;
        }
        const int64_t at = NowNs();
        const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window;
        const TReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(AConnection, xcb_get_geometry(AConnection, window), nullptr));
        if (geometry && geometry->width >= AScreen->width_in_pixels
            && geometry->height >= AScreen->height_in_pixels) {
            std::printf("overlay %lld %u\n", static_cast<long long>(at), window);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "tray" && mode != "overlay") {
        std::fprintf(stderr, "usage: tray_probe tray|overlay\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "tray_probe: no X server\n");
        xcb_disconnect(connection);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    const int result
        = mode == "tray" ? RunTray(connection, screens.data) : RunOverlay(connection, screens.data);
    xcb_disconnect(connection);
    return result;
}
