/*
 * On X11, watches raw XCB events and queues an application quit when the window manager sends
 * WM_DELETE_WINDOW for the main window while a modal widget is active. Both atoms are looked up
 * once in the constructor. Without an X11 application they stay zero and the filter is never
 * installed.
 */
#include "gui/app/ModalCloseFilter.h"

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {
// This is a blocking round-trip to the server. The reply is released with free, and a failed
// request yields XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}
} // namespace

ModalCloseFilter::ModalCloseFilter(const QWidget& window) : window_(window) {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    protocols_ = atom(x11->connection(), "WM_PROTOCOLS");
    deleteWindow_ = atom(x11->connection(), "WM_DELETE_WINDOW");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool ModalCloseFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !QApplication::activeModalWidget())
        return false;
    // The top bit of response_type marks an event sent by another client, as window-manager
    // messages are. Masking it off lets them match.
    if ((static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) !=
        XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    if (request->window != window_.internalWinId() || request->type != protocols_ ||
        request->data.data32[0] != deleteWindow_)
        return false;
    // Quitting closes the dialogs first, then the window, whose close stops
    // the work; outside the X event's delivery.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // Returning false lets Qt handle the event as usual.
    return false;
}
