#pragma once

#include <QUrl>

// Hands a web address to the desktop, which opens it in the default browser.
// Whether that worked is not reported: the caller shows nothing either way.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    virtual void open(const QUrl& address) = 0;
};

// On QDesktopServices (on X: xdg-open).
class DesktopUrlOpener : public UrlOpener {
  public:
    void open(const QUrl& address) override;
};
