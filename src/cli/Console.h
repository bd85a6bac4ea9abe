#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QString>

// Everything `quelta` prints goes through here, so that every command speaks
// the same way: JSON Lines on standard output with --json (one object per item,
// each with its "type"), plain lines otherwise; errors on standard error as one
// line (in JSON mode as "error" objects on standard output); progress on
// standard error only when it is a terminal (as "progress" objects with
// --json --progress). Safe to call from several threads: lines never mix.
class Console {
  public:
    struct Options {
        bool json = false;
        bool quiet = false;    // only errors
        bool progress = false; // "progress" objects in JSON mode
    };

    explicit Console(Options options);

    bool json() const { return options_.json; }

    // One result. `object` carries its "type" (and the input's "path"); `plain`
    // is what a person reads instead, one or more lines, or empty for nothing.
    void record(const QJsonObject& object, const QString& plain);
    // A failure about `path` (empty when it concerns no input).
    void error(const QString& path, const QString& message);
    // How far the work on `path` is; `secondsLeft` below 0 when not known.
    void progress(const QString& path, double fraction, double secondsLeft);
    // Clears a progress bar left on the terminal.
    void endProgress();
    // The closing line of a run, for a person: on standard error, so that
    // standard output holds only results.
    void summary(const QString& line);

  private:
    void writeJson(const QJsonObject& object);
    void clearBar();

    Options options_;
    bool barOnTerminal_ = false;
    bool colour_ = false;
    bool barShown_ = false;
    QMutex mutex_;
};
