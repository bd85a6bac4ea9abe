#pragma once

#include "cli/Console.h"
#include "cli/ExitCode.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What the work on one input produced: the records to print (in input order,
// whatever order the work ran in), or the failure and its exit code.
struct ItemOutcome {
    struct Record {
        QJsonObject json; // with its "type"; the runner adds "path" when missing
        QString plain;
    };
    QList<Record> records;
    ExitCode failure = ExitCode::Done;
    QString error;
    bool skipped = false;

    static ItemOutcome done(const QJsonObject& json, const QString& plain) {
        return {{{json, plain}}, ExitCode::Done, {}, false};
    }
    static ItemOutcome failed(ExitCode code, const QString& reason) {
        return {{}, code, reason, false};
    }
};

// Runs one command's work over its inputs and turns the outcomes into output
// and an exit code: 0 when all were done, the failure's own code when every
// input failed the same way, 1 when some failed and the rest were done, 130
// when interrupted. A summary ends every run of more than one input.
class ItemRunner {
  public:
    // How far the work on the current input is, from 0 to 1.
    using Progress = std::function<void(double fraction)>;
    using Work = std::function<ItemOutcome(const QString& path, const Progress& progress)>;

    explicit ItemRunner(Console& console) : console_(console) {}

    // Inputs that are not regular files fail with exit code 3 before `work` sees them.
    ExitCode run(const QStringList& paths, const Work& work);

  private:
    void report(const QString& path, const ItemOutcome& outcome);

    Console& console_;
    int done_ = 0, skipped_ = 0, failed_ = 0;
};
