/*
 * Runs an external command to its end and reports its wall time, CPU time and peak resident size,
 * or times only the disk flush of one file. measure spawns the command through PATH with standard
 * output sent to /dev/null and then blocks in wait4 for that child. It turns a spawn failure, a
 * non-zero exit or an end by signal into std::runtime_error. flushSeconds opens the file and times
 * a single fdatasync of it.
 */
#include "ProcessTiming.h"

#include <QElapsedTimer>
#include <QFile>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

Usage measure(const QStringList& command) {
    // The byte arrays own the argument text and argv only points into them, so both vectors must
    // stay alive until posix_spawnp has returned.
    std::vector<QByteArray> arguments;
    for (const QString& argument : command)
        arguments.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    QElapsedTimer timer;
    // The timer starts before the spawn, so the wall time includes starting the process.
    timer.start();
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        throw std::runtime_error("cannot run " + command.join(' ').toStdString());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command.join(' ').toStdString() + " failed");
    const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {double(timer.nsecsElapsed()) / 1e9, seconds(usage.ru_utime) + seconds(usage.ru_stime),
            usage.ru_maxrss};
}

double flushSeconds(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString());
    QElapsedTimer timer;
    timer.start();
    fdatasync(file.handle());
    return double(timer.nsecsElapsed()) / 1e9;
}
