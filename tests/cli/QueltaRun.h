#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>

// The built `quelta`, run as a process the way a script runs it.
struct QueltaResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    // Standard output read as JSON Lines; a line that is not a JSON object fails the test.
    QList<QJsonObject> jsonLines() const;
};

// Runs `quelta` with `arguments`, `input` on its standard input, and waits for it.
QueltaResult runQuelta(const QStringList& arguments, const QByteArray& input = {});
// Runs `quelta` with `arguments` and says what is wrong with how it ended:
// an exit code other than `expected`, or a failure without a reason on
// standard error. Empty when nothing is.
QString exitCodeFault(const QStringList& arguments, int expected);
// The same while this thread's event loop keeps running, for a server that
// the test runs on it; `environment` is added to the test's own.
QueltaResult runQueltaServing(const QStringList& arguments,
                              const QHash<QString, QString>& environment = {});
// The path of the built program, for tests that drive the process themselves.
QString queltaProgram();
