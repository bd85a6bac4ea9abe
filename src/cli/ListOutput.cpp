/*
 * Collects the lines each done input gives and writes them once with ListFile::write after the
 * runner returns. The gather callback runs on the calling thread in input order, so the lines keep
 * input order and need no locking. An interrupted run writes nothing; so does a run where no line
 * came and some input failed.
 */
#include "cli/ListOutput.h"

#include "core/ComponentError.h"
#include "core/text/ListFile.h"

#include <QJsonArray>

ExitCode runIntoListFile(Console& console, const InputOptions& inputs, const ItemRunner::Work& work,
                         const char* key, const ListOutput& output) {
    ListFile::Lines lines;
    ItemRunner runner(console);
    runner.setGather([&](const Item&, const ItemOutcome& outcome) {
        const QJsonValue value = outcome.records.first().json[QLatin1String(key)];
        const QJsonArray texts = value.isArray() ? value.toArray() : QJsonArray{value};
        for (const QJsonValue text : texts)
            lines.append(text.toString().toUtf8());
    });
    const ExitCode code = runner.run(inputs, work);
    // With at least one line, a partial failure still writes the file and returns the runner's
    // code, so a run where some inputs failed writes what the others gave.
    if (code == ExitCode::Interrupted || (lines.isEmpty() && code != ExitCode::Done))
        return code;
    if (output.dryRun) {
        console.record(
            {{"type", "summary"},
             {"output", output.path},
             {"lines", lines.size()},
             {"dryRun", true}},
            QStringLiteral("would write %1 lines to %2").arg(lines.size()).arg(output.path));
        return code;
    }
    try {
        ListFile::write(output.path, lines);
    } catch (const ComponentError& e) {
        console.error(output.path, e.reason());
        return ExitCode::SomeFailed;
    }
    return code;
}
