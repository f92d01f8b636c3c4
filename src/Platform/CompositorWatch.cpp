#include "Platform/CompositorWatch.h"

#include "Platform/XcbConnection.h"
#include "Utils/Logger.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <xcb/xfixes.h>

#include <string>

namespace grabwire {

// A connection of our own, so the selection's events come to us and not into Qt's queue.
struct TCompositorWatch::TX11 {
    TXcbConnection Connection;
    xcb_window_t Root = XCB_WINDOW_NONE;
    xcb_atom_t Selection = XCB_ATOM_NONE;
    uint8_t FirstEvent = 0;

    bool Connect()
    {
        int screen = 0;
        Connection.reset(xcb_connect(nullptr, &screen));
        if (xcb_connection_has_error(Connection.get())) {
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(Connection.get()));
        for (int i = 0; i < screen && it.rem > 0; ++i) {
            xcb_screen_next(&it);
        }
        if (it.rem <= 0) {
            return false;
        }
        Root = it.data->root;
        Selection = InternAtom(Connection.get(), ("_NET_WM_CM_S" + std::to_string(screen)).c_str(),
                               false);
        return Selection != XCB_ATOM_NONE;
    }

    // Asks to be told of every change of the selection's owner; false without XFixes.
    bool FollowOwner()
    {
        xcb_connection_t* c = Connection.get();
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (ext == nullptr || !ext->present) {
            return false;
        }
        FirstEvent = ext->first_event;
        const TXcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        if (!version) {
            return false;
        }
        xcb_xfixes_select_selection_input(
            c, Root, Selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(c);
        return true;
    }

    bool HasOwner() const
    {
        xcb_connection_t* c = Connection.get();
        const TXcbReply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Selection), nullptr));
        return reply && reply->owner != XCB_WINDOW_NONE;
    }
};

TCompositorWatch::TCompositorWatch(QObject* AParent)
    : QObject(AParent)
{
    if (!QtOnX11()) {
        return;
    }
    auto x11 = std::make_unique<TX11>();
    if (!x11->Connect()) {
        VxLog(QStringLiteral("TCompositorWatch: the X display cannot be asked for a compositor"));
        return;
    }
    if (x11->FollowOwner()) {
        FNotifier = std::make_unique<QSocketNotifier>(
            xcb_get_file_descriptor(x11->Connection.get()), QSocketNotifier::Read);
        connect(FNotifier.get(), &QSocketNotifier::activated, this, &TCompositorWatch::ReadEvents);
    }
    FActive = x11->HasOwner();
    FX11 = std::move(x11);
}

TCompositorWatch::~TCompositorWatch() = default;

void TCompositorWatch::ReadEvents()
{
    bool changed = false;
    while (const TXcbReply<xcb_generic_event_t> event{xcb_poll_for_event(FX11->Connection.get())}) {
        if ((event->response_type & 0x7f) == FX11->FirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            changed = true;
        }
    }
    if (xcb_connection_has_error(FX11->Connection.get())) {
        // The display went away: nothing more to follow.
        FNotifier->setEnabled(false);
        return;
    }
    if (changed) {
        // The event names the new owner, but an owner that went at once is asked for anew.
        SetActive(FX11->HasOwner());
    }
}

void TCompositorWatch::SetActive(bool AActive)
{
    if (AActive == FActive) {
        return;
    }
    FActive = AActive;
    VxLog(AActive ? QStringLiteral("TCompositorWatch: a compositing manager runs")
                  : QStringLiteral("TCompositorWatch: no compositing manager runs"));
    Q_EMIT ActiveChanged(AActive);
}

TCompositorWatch& CompositorWatch()
{
    // Owned by the application object, so it goes with the event loop it listens on.
    static QPointer<TCompositorWatch> watch;
    if (watch.isNull()) {
        auto made = std::make_unique<TCompositorWatch>(QCoreApplication::instance());
        watch = made.release(); // the application object frees it
    }
    return *watch;
}

} // namespace grabwire
