#include "QueltaRun.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTest>

QString queltaProgram() {
    return QStringLiteral(QUELTA_CLI);
}

namespace {

// What `process` gave once `finished` says it ended; a process that did not end
// normally within the time is killed and reported as such.
template <class Finished> QueltaResult resultOf(QProcess& process, Finished finished) {
    QueltaResult result;
    if (!finished() || process.exitStatus() != QProcess::NormalExit) {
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

} // namespace

QueltaResult runQuelta(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(queltaProgram(), arguments);
    process.write(input);
    process.closeWriteChannel();
    return resultOf(process, [&] { return process.waitForFinished(300000); });
}

QueltaResult runQueltaServing(const QStringList& arguments,
                              const QHash<QString, QString>& environment) {
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (auto [name, value] : environment.asKeyValueRange())
        variables.insert(name, value);
    process.setProcessEnvironment(variables);
    process.start(queltaProgram(), arguments);
    process.closeWriteChannel();
    return resultOf(process, [&] {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 300000);
    });
}

QList<QJsonObject> QueltaResult::jsonLines() const {
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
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
    if (expected != 0 && result.err.isEmpty())
        return QStringLiteral("a failure without a reason on standard error");
    return {};
}
