#pragma once

#include "core/net/HttpGet.h"

#include <QByteArray>
#include <QObject>

// The catalogue transfer: one document fetched whole into memory. Besides
// every failure of HttpGet, a document larger than the size limit (1 MiB) is
// a failure: a catalogue is a few kilobytes, anything far larger is not one.
// The server must mark the end of the document (a length or chunks): a body
// that ends with the connection is refused.
class Inet : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 SizeLimit = 1024 * 1024;

    explicit Inet(QObject* parent = nullptr);

    // Starts fetching `address`; fetched() or failed() follows. Throws
    // ComponentError, before any request, for an address that is not http
    // or https with a host.
    void fetchUrl(const QString& address);
    bool isRunning() const { return get_.isRunning(); }
    // Whether the last failure was a refused redirect (see HttpGet).
    bool refusedAddress() const { return get_.refusedAddress(); }
    void setInactivityLimit(std::chrono::milliseconds limit) { get_.setInactivityLimit(limit); }

  signals:
    void fetched(const QByteArray& document);
    void failed(const QString& reason);

  private:
    HttpGet get_;
    QByteArray document_;
};
