#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Running the outside command-line tools that the tests use as independent checks.
struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments`, waits (up to `timeoutMs`) and returns its result.
ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000);

// Throws std::runtime_error when the tool fails, so a fixture is never half made.
QByteArray runToolOrThrow(const QString& program, const QStringList& arguments);
