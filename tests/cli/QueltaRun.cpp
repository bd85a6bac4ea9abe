/*
 * Starts the built program as a child process and gathers its exit code and both output streams
 * into a QueltaResult. runQuelta blocks in waitForFinished, while runQueltaServing polls with
 * QTest::qWaitFor, which processes events so a server on this thread can answer. A run that times
 * out or crashes is killed and returned with exitCode still -1 and a note in err.
 */
#include "QueltaRun.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTest>

QString queltaProgram() {
    // QUELTA_CLI comes from the build and must expand to a string literal for QStringLiteral.
    return QStringLiteral(QUELTA_CLI);
}

QueltaResult runQuelta(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(queltaProgram(), arguments);
    // Writing the input and then closing the channel means a program reading standard input sees
    // its end rather than waiting for more.
    process.write(input);
    process.closeWriteChannel();
    QueltaResult result;
    // Five minutes at most; a crash counts as failing too, as its exit code would mean nothing.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        result.err = "quelta did not finish normally: " + process.readAllStandardError();
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QueltaResult runQueltaServing(const QStringList& arguments,
                              const QHash<QString, QString>& environment) {
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Each given variable is added to, or replaces, the one inherited from the test.
    for (auto [name, value] : environment.asKeyValueRange())
        variables.insert(name, value);
    process.setProcessEnvironment(variables);
    process.start(queltaProgram(), arguments);
    process.closeWriteChannel();
    QueltaResult result;
    // Two minutes at most, with events processed the whole time.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000) ||
        process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        result.err = "quelta did not finish normally: " + process.readAllStandardError();
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QList<QJsonObject> QueltaResult::jsonLines() const {
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // qFail records the failure at this file and line but does not leave the loop; the line
        // then adds an empty object.
        if (!document.isObject())
            QTest::qFail(("not a JSON object: " + line).constData(), __FILE__, __LINE__);
        objects.append(document.object());
    }
    return objects;
}

QString exitCodeFault(const QStringList& arguments, int expected) {
    const QueltaResult result = runQuelta(arguments);
    if (result.exitCode != expected)
        return QStringLiteral("exit code %1 instead of %2: %3")
            .arg(result.exitCode)
            .arg(expected)
            .arg(QString::fromUtf8(result.err));
    // A failing exit code is not enough on its own: the run must also say why.
    if (expected != 0 && result.err.isEmpty())
        return QStringLiteral("a failure without a reason on standard error");
    return {};
}
