#include "cli/ItemRunner.h"

#include "cli/Interrupt.h"
#include "core/ComponentError.h"
#include "core/RegularFile.h"

#include <QElapsedTimer>

namespace {

ItemOutcome runOne(const QString& path, const ItemRunner::Work& work, Console& console) {
    try {
        requireRegularFile(path);
        QElapsedTimer clock;
        clock.start();
        const auto progress = [&](double fraction) {
            const double elapsed = clock.elapsed() / 1000.0;
            const double left = fraction > 0.01 ? elapsed * (1 - fraction) / fraction : -1;
            console.progress(path, fraction, left);
        };
        ItemOutcome outcome = work(path, progress);
        console.endProgress();
        return outcome;
    } catch (const ComponentError& e) {
        console.endProgress();
        return ItemOutcome::failed(ExitCode::BadInput, e.reason());
    }
}

} // namespace

ExitCode ItemRunner::run(const QStringList& paths, const Work& work) {
    QElapsedTimer clock;
    clock.start();
    ExitCode common = ExitCode::Done;
    for (const QString& path : paths) {
        if (Interrupt::requested())
            break;
        const ItemOutcome outcome = runOne(path, work, console_);
        report(path, outcome);
        if (outcome.failure != ExitCode::Done)
            common = (failed_ == 1 || common == outcome.failure) ? outcome.failure
                                                                 : ExitCode::SomeFailed;
    }
    if (paths.size() > 1) {
        const double seconds = clock.elapsed() / 1000.0;
        console_.record({{"type", "summary"},
                         {"done", done_},
                         {"skipped", skipped_},
                         {"failed", failed_},
                         {"seconds", seconds}},
                        {});
        console_.summary(QStringLiteral("%1 done, %2 skipped, %3 failed in %4 s")
                             .arg(done_)
                             .arg(skipped_)
                             .arg(failed_)
                             .arg(seconds, 0, 'f', 1));
    }
    if (Interrupt::requested())
        return ExitCode::Interrupted;
    if (failed_ == 0)
        return ExitCode::Done;
    return done_ + skipped_ > 0 ? ExitCode::SomeFailed : common;
}

void ItemRunner::report(const QString& path, const ItemOutcome& outcome) {
    if (outcome.failure != ExitCode::Done) {
        ++failed_;
        console_.error(path, outcome.error);
        return;
    }
    ++(outcome.skipped ? skipped_ : done_);
    for (ItemOutcome::Record record : outcome.records) {
        if (!record.json.contains("path"))
            record.json.insert("path", path);
        console_.record(record.json, record.plain);
    }
}
