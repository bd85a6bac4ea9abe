#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <stop_token>
#include <utility>

// A small document fetched whole (a database's answer, a web service's
// reply) under HttpGet's rules: redirects, error pages, framing, time-outs.
// It waits in an event loop of its own, so any thread can call it.

struct DocumentRequest {
    QUrl url; // one that HttpGet::webAddress() accepted
    QList<std::pair<QByteArray, QByteArray>> headers{};
    qint64 maxBytes{16 * 1024 * 1024}; // a longer answer is refused, not kept
};

struct FetchedDocument {
    QByteArray body;
    int status = 0; // of the final answer; 0 when none arrived
    QString error;  // why it failed; empty on success
    bool refusedAddress = false;
    bool stopped = false;

    bool ok() const { return error.isEmpty(); }
};

FetchedDocument fetchDocument(const DocumentRequest& request, std::stop_token stop = {});
