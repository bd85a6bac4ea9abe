#pragma once

#include "core/ComponentError.h"

#include <QFile>
#include <QObject>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <stop_token>
#include <thread>

// One job (a conversion, a read) as its work routine sees it on the worker
// thread: the source open for reading, the output open as a temporary file
// beside the target, and the progress to report.
class JobRun {
  public:
    using Post = std::function<void(int position, int total)>;

    // Throws ComponentError when the source is not a regular file or cannot be
    // read, or the target cannot be written.
    JobRun(const QString& source, const QString& target, std::stop_token stop, Post post);

    const QString& sourceName() const { return sourceName_; }
    QFile& source() { return source_; }
    QIODevice& output() { return output_; }
    bool stopRequested() const { return stop_.stop_requested(); }

    // The position at which the work is complete (at least 1).
    void setTotal(qint64 total);
    // Reports how far the work is. Positions stay at or below 98 percent of
    // the total until the output is complete, so that a higher one always
    // means a finished file. A failed write ends the work here.
    void report(qint64 position);
    // Gives the output the target's name and reports the total.
    void complete();

  private:
    ComponentError writeFailure() const;

    QString sourceName_;
    QFile source_;
    QSaveFile output_;
    std::stop_token stop_;
    Post post_;
    int total_ = 1;
    int lastPercent_ = -1;
};

// Runs one job at a time on a worker thread: a source turned into a target
// file. A stopped or failed job leaves nothing under the target's name.
// Stopping joins the worker on the caller's thread; that returns at once
// because a job only ever reads a regular file (JobRun refuses anything else
// before opening it) and checks for the stop between chunks of work.
// Progress and failure reach the owner's thread as queued calls; those of a run
// stopped meanwhile are dropped.
class BackgroundJob {
  public:
    using Work = std::function<void(JobRun&)>;
    struct Reports {
        std::function<void(int position)> progress;
        std::function<void(const QString& reason)> failure;
    };

    BackgroundJob(QObject& owner, Work work, Reports reports);

    void setFiles(const QString& source, const QString& target);
    // Stops a running job, discarding its output, and starts one on the
    // files last set.
    void start();
    // The total of the run whose progress was reported last.
    int total() const { return total_; }

  private:
    void run(std::stop_token stop, quint64 id, const QString& source, const QString& target);
    void deliver(quint64 id, std::function<void()> report);

    QObject& owner_;
    Work work_;
    Reports reports_;
    QString source_;
    QString target_;
    int total_ = 0;
    quint64 currentRun_ = 0;
    std::jthread worker_; // last, so that it is stopped before the rest goes
};
