/*
 * Fetches a whole document with HttpGet while blocked in a local event loop. Received data is
 * appended to the body until completion, failure or a stop request quits the loop. A transfer
 * still running afterwards is cancelled and marked as stopped. The body is kept only when no error
 * was recorded.
 */
#include "core/net/DocumentFetch.h"

#include "core/net/HttpGet.h"

#include <QEventLoop>

FetchedDocument fetchDocument(const DocumentRequest& request, std::stop_token stop) {
    FetchedDocument document;
    QEventLoop loop;
    HttpGet get;
    for (const auto& [name, value] : request.headers)
        get.setRequestHeader(name, value);
    get.setBodyLimit(request.maxBytes,
                     QStringLiteral("The answer is longer than %1 bytes; it was not taken.")
                         .arg(request.maxBytes));
    QObject::connect(&get, &HttpGet::received, &loop,
                     [&](const QByteArray& data) { document.body += data; });
    QObject::connect(&get, &HttpGet::completed, &loop, &QEventLoop::quit);
    QObject::connect(&get, &HttpGet::failed, &loop, [&](const QString& reason) {
        document.error = reason;
        loop.quit();
    });
    const std::stop_callback onStop(stop, [&loop] {
        // Queued, because the stop may be requested from another thread. A stop that arrives after
        // the check below but before exec still quits the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    get.start(request.url);
    if (!stop.stop_requested())
        loop.exec();
    // Still running here means the loop quit because of a stop, not because the transfer completed
    // or failed.
    if (get.isRunning()) {
        get.cancel();
        document.stopped = true;
        document.error = QStringLiteral("The transfer was stopped.");
    }
    document.status = get.status();
    document.refusedAddress = get.refusedAddress();
    if (!document.ok())
        document.body.clear();
    return document;
}
