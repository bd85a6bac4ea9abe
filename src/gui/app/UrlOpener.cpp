/*
 * Passes the address straight to QDesktopServices, dropping its success result.
 */
#include "gui/app/UrlOpener.h"

#include <QDesktopServices>

void DesktopUrlOpener::open(const QUrl& address) {
    QDesktopServices::openUrl(address);
}
