// Downloading a 200 MB file from loopback servers through the real
// downloader, against `curl -o` from the same server in the same run: over
// http (a sendfile server), and over https with the tests' TLS server, once
// over HTTP/1.1 and once over HTTP/2. Each download is a whole process (this
// program runs itself for ours), timed from spawn to exit, best of five taken
// in turns. Ours flushes the file to disk before it takes its name, so curl is
// also shown with that flush added. Then the peak memory of each, measured by
// a small wrapper process.
#include "BenchMain.h"
#include "core/net/FSProgDL.h"
#include "support/HttpTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr int Runs = 5;

void require(bool condition, const std::string& what) {
    if (!condition)
        throw std::runtime_error(what);
}

std::vector<char*> argvOf(std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (std::string& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

struct Usage {
    double wall = 1e300; // seconds
    double cpu = 1e300;  // seconds, user and system
};

Usage best(Usage a, Usage b) {
    return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

// Runs `command` to its end, its output to /dev/null, and times it.
Usage usageOf(std::vector<std::string> command) {
    std::vector<char*> argv = argvOf(command);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    require(spawned == 0, "cannot run " + command[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    require(WIFEXITED(status) && WEXITSTATUS(status) == 0, command[0] + " failed");
    const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {double(timer.nsecsElapsed()) / 1e9, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// Wrapper mode: runs the command and prints its peak resident memory in KiB.
// A child's peak includes what it held before exec, so the wrapper is a fresh
// process that has done nothing yet.
int peakOf(char** command) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

double peakMb(const std::string& self, std::vector<std::string> command) {
    command.insert(command.begin(), {self, "--peak-of"});
    std::vector<char*> argv = argvOf(command);
    int pipeEnds[2];
    require(pipe(pipeEnds) == 0, "no pipe");
    posix_spawn_file_actions_t toPipe;
    posix_spawn_file_actions_init(&toPipe);
    posix_spawn_file_actions_adddup2(&toPipe, pipeEnds[1], STDOUT_FILENO);
    pid_t pid = 0;
    require(posix_spawn(&pid, argv[0], &toPipe, nullptr, argv.data(), environ) == 0,
            "cannot run the wrapper");
    posix_spawn_file_actions_destroy(&toPipe);
    close(pipeEnds[1]);
    char text[64] = {};
    const ssize_t length = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    require(length > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0,
            command[2] + " failed under the wrapper");
    return std::stod(text) / 1024;
}

// Child mode: one download through the real component, to its end; `trusted`
// names a certificate to trust besides the system's (empty: none).
int downloadOnce(const QString& address, const QString& target, const QString& trusted) {
    if (!trusted.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(trusted);
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    FSProgDL download;
    QObject::connect(&download, &FSProgDL::downloadComplete, [] { QCoreApplication::exit(0); });
    QObject::connect(&download, &FSProgDL::downloadFailed, [](const QString& reason) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    });
    download.setTargetFile(target);
    download.startDownload(address);
    return QCoreApplication::exec();
}

// Serves `path` to every request on 127.0.0.1 with sendfile, one connection
// at a time, until the process ends.
class FileServer {
  public:
    explicit FileServer(const std::string& path) : path_(path) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        require(bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                    listen(listener_, 8) == 0 &&
                    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0,
                "the file server cannot listen");
        port_ = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }
    int port() const { return port_; }

  private:
    void serve() {
        for (;;) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0)
                continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, size_t(got));
            }
            const int file = open(path_.c_str(), O_RDONLY);
            struct stat info {};
            fstat(file, &info);
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(info.st_size) +
                "\r\nConnection: close\r\n\r\n";
            send(connection, head.data(), head.size(), 0);
            off_t offset = 0;
            while (offset < info.st_size &&
                   sendfile(connection, file, &offset, size_t(info.st_size - offset)) > 0) {
            }
            close(file);
            close(connection);
        }
    }
    std::string path_;
    int listener_ = -1;
    int port_ = 0;
};

double flushSeconds(const QString& path) {
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), "cannot open " + path.toStdString());
    QElapsedTimer timer;
    timer.start();
    fdatasync(file.handle());
    return double(timer.nsecsElapsed()) / 1e9;
}

void writeSource(const QString& path, qint64 megabytes) {
    QFile file(path);
    require(file.open(QIODevice::WriteOnly), "cannot write " + path.toStdString());
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 m = 0; m < megabytes; ++m) {
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 7 + m * 13 + i / 251) & 0xff);
        require(file.write(block) == block.size(), "cannot write " + path.toStdString());
    }
}

bool sameBytes(const QString& a, const QString& b) {
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        first.size() != second.size())
        return false;
    while (!first.atEnd())
        if (first.read(1 << 20) != second.read(1 << 20))
            return false;
    return true;
}

// The tests' https servers, HTTP/1.1 and HTTP/2, serving `body` on a thread
// of their own until the process ends.
struct TlsServers {
    std::string certificate;
    std::string http1;
    std::string http2;
};

TlsServers startTlsServers(const QByteArray& body) {
    std::promise<TlsServers> started;
    // A QThread: socket notifiers need its event dispatcher.
    QThread* thread = QThread::create([&started, body] {
        const TestCertificate certificate;
        HttpTestServer http1(certificate.serverConfiguration());
        http1.route("/a.mp3", HttpTestServer::Reply::ok(body));
        HttpTestServer http2(certificate.serverConfiguration(), HttpTestServer::Reply::ok(body));
        started.set_value({certificate.certificateFile().toStdString(),
                           http1.url("/a.mp3").toString().toStdString(),
                           http2.url("/a.mp3").toString().toStdString()});
        QEventLoop().exec();
    });
    thread->start();
    return started.get_future().get();
}

struct Case {
    const char* name;
    std::string address;
    std::string certificate; // empty for http
    std::vector<std::string> curlOptions;
};

void compare(const Case& c, const QString& source, const QTemporaryDir& dir, qint64 megabytes) {
    const QString oursFile = dir.filePath("ours.mp3");
    const QString curlFile = dir.filePath("curl.mp3");
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::vector<std::string> oursCommand{self, "--fetch", c.address, oursFile.toStdString(),
                                               c.certificate};
    std::vector<std::string> curlCommand{"curl", "-s", "-o", curlFile.toStdString()};
    if (!c.certificate.empty())
        curlCommand.insert(curlCommand.end(), {"--cacert", c.certificate});
    curlCommand.insert(curlCommand.end(), c.curlOptions.begin(), c.curlOptions.end());
    curlCommand.push_back(c.address);

    Usage ours, curl;
    double curlFlushed = 1e300;
    for (int run = 0; run < Runs; ++run) {
        ours = best(ours, usageOf(oursCommand));
        const Usage once = usageOf(curlCommand);
        curl = best(curl, once);
        curlFlushed = std::min(curlFlushed, once.wall + flushSeconds(curlFile));
    }
    require(sameBytes(source, oursFile) && sameBytes(source, curlFile),
            "a downloaded file differs from the served one");
    std::printf(
        "%s, download of %lld MB over loopback, best of %d:\n"
        "  ours %.3f s (cpu %.3f s), curl -o %.3f s (cpu %.3f s, %.3f s with its file "
        "flushed)\n"
        "  ratio %.3f, cpu %.3f, against the flushed file %.3f (goal <= 1.1, https <= 1.3)\n",
        c.name, megabytes, Runs, ours.wall, ours.cpu, curl.wall, curl.cpu, curlFlushed,
        ours.wall / curl.wall, ours.cpu / curl.cpu, ours.wall / curlFlushed);

    const double floor = peakMb(self, {"true"});
    const double oursPeak = peakMb(self, oursCommand);
    const double curlPeak = peakMb(self, curlCommand);
    std::printf("  peak memory: ours %.1f MB, curl %.1f MB, difference %.1f MB (goal <= 30 MB;"
                " a process that does nothing shows %.1f MB here)\n",
                oursPeak, curlPeak, oursPeak - curlPeak, floor);
    std::fflush(stdout);
}

void run(const QString& folder, qint64 megabytes) {
    QTemporaryDir dir(folder + "/download-bench-XXXXXX");
    require(dir.isValid(), "cannot create the bench folder");
    const QString source = dir.filePath("source.bin");
    writeSource(source, megabytes);
    signal(SIGPIPE, SIG_IGN); // a client that goes early must not end the server
    const FileServer server(source.toStdString());
    QFile file(source);
    require(file.open(QIODevice::ReadOnly), "cannot read " + source.toStdString());
    const TlsServers tls = startTlsServers(file.readAll());
    const Case cases[] = {
        {"http", "http://127.0.0.1:" + std::to_string(server.port()) + "/a.mp3", "", {}},
        {"https, HTTP/1.1", tls.http1, tls.certificate, {"--http1.1"}},
        {"https, HTTP/2", tls.http2, tls.certificate, {"--http2"}},
    };
    for (const Case& c : cases)
        compare(c, source, dir, megabytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--peak-of")
        return peakOf(argv + 2);
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    return runBenchmark("download-bench", [&] {
        if (arguments.size() == 5 && arguments[1] == "--fetch")
            return downloadOnce(arguments[2], arguments[3], arguments[4]);
        run(arguments.value(1, QDir::tempPath()), arguments.value(2, "200").toLongLong());
        return 0;
    });
}
