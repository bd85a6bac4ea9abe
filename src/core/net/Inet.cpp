/*
 * Wires an HttpGet so the catalogue is gathered into one buffer, handed out whole on completion
 * and discarded on failure.
 */
#include "core/net/Inet.h"

Inet::Inet(QObject* parent) : QObject(parent) {
    // The document replaces the local copy, so a cut must never pass for its end.
    get_.setCloseDelimitedAllowed(false);
    get_.setBodyLimit(SizeLimit, QStringLiteral("The catalogue is larger than %1 bytes; it was "
                                                "not taken.")
                                     .arg(SizeLimit));
    connect(&get_, &HttpGet::received, this, [this](const QByteArray& data) { document_ += data; });
    // std::exchange hands out the document and leaves the buffer empty for the next fetch.
    connect(&get_, &HttpGet::completed, this,
            [this] { emit fetched(std::exchange(document_, {})); });
    connect(&get_, &HttpGet::failed, this, [this](const QString& reason) {
        document_.clear();
        emit failed(reason);
    });
}

void Inet::fetchUrl(const QString& address) {
    // webAddress throws before the buffer is cleared or start() is called, so a bad address leaves
    // a running fetch untouched.
    const QUrl url = HttpGet::webAddress(address);
    document_.clear();
    get_.start(url);
}
