/*
 * Runs one job's work on a jthread. JobRun opens the source and a QSaveFile output, the work
 * routine reads, writes and reports through it, and complete commits the output under the target's
 * name. Each start raises currentRun_ and tags the run's reports with that id. deliver queues the
 * reports onto the owner's thread, where only those whose id still matches are run. A stopped or
 * failed run never commits, so its temporary output is discarded.
 */
#include "core/audio/BackgroundJob.h"

#include "core/RegularFile.h"

#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <limits>

namespace {
bool sameFile(const QString& a, const QString& b) {
    // With an error_code, equivalent returns false rather than throwing when either path does not
    // exist, as a new target usually does not.
    std::error_code missing;
    return std::filesystem::equivalent(QFileInfo(a).filesystemFilePath(),
                                       QFileInfo(b).filesystemFilePath(), missing);
}
} // namespace

JobRun::JobRun(const QString& source, const QString& target, std::stop_token stop, Post post)
    : sourceName_(source), source_(source), output_(target), stop_(std::move(stop)),
      post_(std::move(post)) {
    if (source.isEmpty())
        throw ComponentError(QStringLiteral("No source file was given."));
    if (target.isEmpty())
        throw ComponentError(QStringLiteral("No target file was given."));
    // Opening a pipe or a device could block for ever, and stopping or
    // restarting the job joins this thread; a regular file opens at once.
    requireRegularFile(source);
    if (!source_.open(QIODevice::ReadOnly))
        throw ComponentError(
            QStringLiteral("Cannot read \"%1\": %2").arg(source, source_.errorString()));
    // Renaming the finished output over its own source would lose the source.
    if (sameFile(source, target))
        throw ComponentError(
            QStringLiteral("\"%1\" is the source file itself; choose another target.").arg(target));
    if (!output_.open(QIODevice::WriteOnly))
        throw ComponentError(
            QStringLiteral("Cannot write \"%1\": %2").arg(target, output_.errorString()));
}

void JobRun::setTotal(qint64 total) {
    // Kept within [1, INT_MAX], so report never divides by zero and the total fits the int that
    // post_ takes.
    total_ = static_cast<int>(std::clamp<qint64>(total, 1, std::numeric_limits<int>::max()));
}

void JobRun::report(qint64 position) {
    if (output_.error() != QFileDevice::NoError)
        throw writeFailure();
    // For example, with a total of 1000 a position of 995 is held at 980, which is 98 percent.
    // Later reports stay at 98 and post nothing, because only a rise in percent is posted.
    const qint64 held = std::clamp<qint64>(position, 0, qint64{total_} * 98 / 100);
    const int percent = static_cast<int>(held * 100 / total_);
    if (percent > lastPercent_) {
        lastPercent_ = percent;
        post_(static_cast<int>(held), total_);
    }
}

void JobRun::complete() {
    // Only after the rename succeeds does the full total go out, the one report above 98 percent.
    if (!output_.commit())
        throw writeFailure();
    post_(total_, total_);
}

ComponentError JobRun::writeFailure() const {
    return ComponentError(
        QStringLiteral("Cannot write \"%1\": %2").arg(output_.fileName(), output_.errorString()));
}

BackgroundJob::BackgroundJob(QObject& owner, Work work, Reports reports)
    : owner_(owner), work_(std::move(work)), reports_(std::move(reports)) {}

void BackgroundJob::setFiles(const QString& source, const QString& target) {
    source_ = source;
    target_ = target;
}

void BackgroundJob::start() {
    // Assigning an empty jthread requests a stop on the previous worker and joins it before the
    // new id is taken.
    worker_ = {}; // the running job stops before the next one begins
    const quint64 id = ++currentRun_;
    // The thread gets its own copies of the file names, so a later setFiles does not touch a job
    // that is running.
    worker_ = std::jthread([this, id, source = source_, target = target_](std::stop_token stop) {
        run(std::move(stop), id, source, target);
    });
}

void BackgroundJob::run(std::stop_token stop, quint64 id, const QString& source,
                        const QString& target) {
    const auto fail = [&](const QString& reason) {
        deliver(id, [this, reason] { reports_.failure(reason); });
    };
    try {
        JobRun job(source, target, stop, [this, id](int position, int total) {
            deliver(id, [this, position, total] {
                total_ = total;
                reports_.progress(position);
            });
        });
        work_(job);
        // A stopped run skips the commit; the QSaveFile is then dropped with job, and the target
        // keeps its old contents.
        if (!job.stopRequested())
            job.complete();
    } catch (const ComponentError& error) {
        fail(error.reason());
    } catch (const std::exception& error) {
        fail(QString::fromLocal8Bit(error.what()));
    }
}

void BackgroundJob::deliver(quint64 id, std::function<void()> report) {
    QMetaObject::invokeMethod(
        &owner_,
        [this, id, report = std::move(report)] {
            // A run replaced by a later start finds currentRun_ already raised, so its late
            // progress or failure is dropped here.
            if (id == currentRun_)
                report();
        },
        Qt::QueuedConnection);
}
