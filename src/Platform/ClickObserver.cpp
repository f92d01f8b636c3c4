#include "Platform/ClickObserver.h"

#include "Platform/XcbConnection.h"
#include "Utils/Logger.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstring>
#include <vector>

namespace grabwire {

namespace {

// Selects the raw button releases of the master pointers on a window.
bool SelectRawReleases(xcb_connection_t* AConnection, xcb_window_t AWindow)
{
    struct {
        xcb_input_event_mask_t Head;
        uint32_t Mask;
    } mask{};
    mask.Head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.Head.mask_len = 1;
    mask.Mask = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    const TXcbReply<xcb_generic_error_t> error(xcb_request_check(
        AConnection, xcb_input_xi_select_events_checked(AConnection, AWindow, 1, &mask.Head)));
    return !error;
}

} // namespace

struct TNextClickObserver::TWatch {
    TXcbConnection Connection;
    xcb_window_t Root = XCB_WINDOW_NONE;
    uint8_t InputOpcode = 0;
    xcb_atom_t ActiveWindow = XCB_ATOM_NONE;
    // The pointer's button map: raw events carry the physical button.
    std::vector<uint8_t> ButtonMap;
    std::unique_ptr<QSocketNotifier> Notifier;

    // The notifier goes before the connection whose socket it watches; closing the connection
    // ends its selection of events.
    ~TWatch() { Notifier.reset(); }

    bool IsLeftButton(uint32_t APhysical) const
    {
        if (APhysical == 0) {
            return false;
        }
        if (APhysical > ButtonMap.size()) {
            return APhysical == 1;
        }
        return ButtonMap[APhysical - 1] == 1;
    }

    xcb_window_t ActiveTopLevel() const
    {
        if (ActiveWindow == XCB_ATOM_NONE) {
            return XCB_WINDOW_NONE;
        }
        const TXcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            Connection.get(),
            xcb_get_property(Connection.get(), 0, Root, ActiveWindow, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32
            || xcb_get_property_value_length(reply.get()) < 4) {
            return XCB_WINDOW_NONE;
        }
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    }
};

TNextClickObserver::TNextClickObserver(QObject* AParent)
    : QObject(AParent)
{
}

TNextClickObserver::~TNextClickObserver() = default;

bool TNextClickObserver::IsActive() const
{
    return FWatch != nullptr;
}

void TNextClickObserver::Stop()
{
    FWatch.reset();
}

bool TNextClickObserver::Start()
{
    if (FWatch) {
        return true;
    }
    if (!QtOnX11()) {
        VxLog(QStringLiteral("Next click observer: no X11 display"));
        return false;
    }
    auto watch = std::make_unique<TWatch>();
    watch->Connection = ConnectToDisplay(watch->Root);
    if (!watch->Connection) {
        VxLog(QStringLiteral("Next click observer: cannot connect to the X display"));
        return false;
    }
    xcb_connection_t* connection = watch->Connection.get();

    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);
    if (input == nullptr || !input->present) {
        VxLog(QStringLiteral("Next click observer: the X server has no XInput extension"));
        return false;
    }
    watch->InputOpcode = input->major_opcode;
    // XInput2 requests are refused until the client has told which version it speaks.
    const TXcbReply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
        connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    if (!version || version->major_version < 2) {
        VxLog(QStringLiteral("Next click observer: the X server has no XInput2"));
        return false;
    }

    watch->ActiveWindow = InternAtom(connection, "_NET_ACTIVE_WINDOW", false);
    const TXcbReply<xcb_get_pointer_mapping_reply_t> mapping(
        xcb_get_pointer_mapping_reply(connection, xcb_get_pointer_mapping(connection), nullptr));
    if (mapping) {
        const uint8_t* map = xcb_get_pointer_mapping_map(mapping.get());
        watch->ButtonMap.assign(map, map + xcb_get_pointer_mapping_map_length(mapping.get()));
    }

    if (!SelectRawReleases(connection, watch->Root)) {
        VxLog(QStringLiteral("Next click observer: raw button events refused by the X server"));
        return false;
    }
    watch->Notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                        QSocketNotifier::Read);
    connect(watch->Notifier.get(), &QSocketNotifier::activated, this,
            &TNextClickObserver::ReadEvents);
    FWatch = std::move(watch);
    // Events may have been read into the connection's queue by the replies above.
    ReadEvents();
    return true;
}

void TNextClickObserver::ReadEvents()
{
    if (!FWatch) {
        return;
    }
    xcb_connection_t* connection = FWatch->Connection.get();
    xcb_window_t clicked = XCB_WINDOW_NONE;
    while (clicked == XCB_WINDOW_NONE) {
        const TXcbReply<xcb_generic_event_t> event(xcb_poll_for_event(connection));
        if (!event) {
            break;
        }
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) {
            continue;
        }
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        if (generic->extension != FWatch->InputOpcode
            || generic->event_type != XCB_INPUT_RAW_BUTTON_RELEASE) {
            continue;
        }
        const auto* release
            = reinterpret_cast<const xcb_input_raw_button_release_event_t*>(event.get());
        if (FWatch->IsLeftButton(release->detail)) {
            clicked = FWatch->ActiveTopLevel();
        }
    }
    if (xcb_connection_has_error(connection)) {
        VxLog(QStringLiteral("Next click observer: the connection to the X display broke"));
        FWatch.reset();
        return;
    }
    if (clicked != XCB_WINDOW_NONE) {
        // Stopped before the report, so a receiver may start a new watch.
        FWatch.reset();
        Q_EMIT WindowClicked(clicked);
    }
}

} // namespace grabwire
