/*
 * Runs a program synchronously through QProcess, capturing its exit code and both outputs.
 * runToolOrThrow turns any non-zero result into an exception that carries the command line and
 * stderr.
 */
#include "support/Tools.h"

#include <QProcess>
#include <stdexcept>

ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    // On a start failure or a timeout the process is killed and waited for. exitCode stays -1, and
    // err names the program.
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = "could not run " + program.toUtf8();
        return result;
    }
    // A crash reports -1, so it counts as a failure.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray runToolOrThrow(const QString& program, const QStringList& arguments) {
    const ToolResult result = runTool(program, arguments);
    // The -1 of a timeout or a crash also throws.
    if (result.exitCode != 0)
        throw std::runtime_error((program + " " + arguments.join(' ') + " failed: ").toStdString() +
                                 result.err.toStdString());
    return result.out;
}
