// Downloading a 200 MB file from nginx on loopback through the real
// downloader, against `curl -o` from the same server in the same run: over
// http, and over https once over HTTP/1.1 and once over HTTP/2. Each download
// is a whole process (this program runs itself for ours), timed from spawn to
// exit, best of five taken in turns. Ours flushes the file to disk before it
// takes its name, so curl is also shown with that flush added. nginx's log
// shows that both clients got the same protocol, TLS version and cipher. Then
// the peak memory of each, measured by a small wrapper process.
#include "BenchMain.h"
#include "ProcessTiming.h"
#include "core/net/FSProgDL.h"
#include "support/HttpTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr int Runs = 5;

void require(bool condition, const QString& what) {
    if (!condition)
        throw std::runtime_error(what.toStdString());
}

struct Arguments {
    explicit Arguments(const QStringList& command) {
        for (const QString& argument : command)
            bytes.push_back(argument.toLocal8Bit());
        for (QByteArray& argument : bytes)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
    }
    std::vector<QByteArray> bytes;
    std::vector<char*> argv;
};

// Wrapper mode: runs the command and prints its peak resident memory in KiB.
// A spawned child's peak includes what its parent held, so the wrapper is a
// fresh process that has done nothing yet.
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

double peakMb(const QStringList& command) {
    Arguments wrapped(QStringList{QCoreApplication::applicationFilePath(), "--peak-of"} + command);
    int pipeEnds[2];
    require(pipe(pipeEnds) == 0, "no pipe");
    posix_spawn_file_actions_t toPipe;
    posix_spawn_file_actions_init(&toPipe);
    posix_spawn_file_actions_adddup2(&toPipe, pipeEnds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, wrapped.argv[0], &toPipe, nullptr, wrapped.argv.data(), environ);
    posix_spawn_file_actions_destroy(&toPipe);
    close(pipeEnds[1]);
    require(spawned == 0, "cannot run the wrapper");
    char text[64] = {};
    const ssize_t length = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    require(length > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0,
            command.first() + " failed under the wrapper");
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

// A loopback port that is free now, for nginx's configuration.
quint16 freePort() {
    QTcpServer probe;
    require(probe.listen(QHostAddress::LocalHost), "no free loopback port");
    return probe.serverPort();
}

bool accepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(100);
}

// nginx serving `folder` on three loopback ports, plain http, https with
// HTTP/1.1 only, and https with HTTP/2, until it is destroyed. A single
// process without a master: it runs as whoever runs the benchmark, with its
// configuration, log and temporary files in the folder. sendfile on, the TLS
// record size left at its default.
class Nginx {
  public:
    enum Listener { Http, Https1, Https2 };

    Nginx(const QDir& folder, const TestCertificate& certificate) : folder_(folder) {
        for (quint16& port : ports_)
            port = freePort();
        writeConfiguration(certificate);
        start();
        for (const quint16 port : ports_)
            while (!accepts(port)) {
                require(waitpid(pid_, nullptr, WNOHANG) == 0,
                        "nginx did not start: " + readLog("nginx-error.log"));
                QThread::msleep(20);
            }
    }
    ~Nginx() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    QString url(Listener listener, const QString& file) const {
        return QStringLiteral("%1://127.0.0.1:%2/%3")
            .arg(listener == Http ? "http" : "https")
            .arg(ports_[listener])
            .arg(file);
    }
    // How the last request on `listener` from a client whose user agent
    // starts with `agent` was served: protocol, TLS version, cipher.
    QString lastConnection(Listener listener, const QString& agent) const {
        const QString port = QString::number(ports_[listener]);
        QString found;
        for (const QString& line : readLog("access.log").split('\n')) {
            const QStringList fields = line.split(' ');
            if (fields.size() == 5 && fields[0] == port && fields[4].startsWith(agent))
                found = fields.mid(1, 3).join(' ');
        }
        require(!found.isEmpty(), "nginx logged no request from " + agent);
        return found;
    }

  private:
    void writeConfiguration(const TestCertificate& certificate) const {
        const QString temp = folder_.filePath("nginx-temp");
        require(folder_.mkpath(temp), "cannot create " + temp);
        QString text = QStringLiteral(
            "daemon off;\n"
            "master_process off;\n"
            "pid %1;\n"
            "events {}\n"
            "http {\n"
            "  log_format tls '$server_port $server_protocol $ssl_protocol $ssl_cipher "
            "$http_user_agent';\n"
            "  access_log %2 tls;\n"
            "  sendfile on;\n"
            "  tcp_nopush on;\n"
            "  default_type application/octet-stream;\n"
            "  root %3;\n"
            "  ssl_protocols TLSv1.2 TLSv1.3;\n"
            "  ssl_certificate %4;\n"
            "  ssl_certificate_key %5;\n");
        text = text.arg(folder_.filePath("nginx.pid"), folder_.filePath("access.log"),
                        folder_.path(), certificate.certificateFile(), certificate.keyFile());
        for (const char* path : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            text += QStringLiteral("  %1_temp_path %2;\n").arg(path, temp);
        text += QStringLiteral("  server { listen 127.0.0.1:%1; }\n"
                               "  server { listen 127.0.0.1:%2 ssl; }\n"
                               "  server { listen 127.0.0.1:%3 ssl http2; }\n"
                               "}\n")
                    .arg(ports_[Http])
                    .arg(ports_[Https1])
                    .arg(ports_[Https2]);
        const QByteArray bytes = text.toUtf8();
        QFile file(folder_.filePath("nginx.conf"));
        require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
                "cannot write " + file.fileName());
    }

    void start() {
        // Debian puts nginx in /usr/sbin, which a user's PATH may lack.
        QString program = QStandardPaths::findExecutable("nginx");
        if (program.isEmpty())
            program = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/local/sbin"});
        require(!program.isEmpty(), "nginx is not installed");
        Arguments command({program, "-p", folder_.path(), "-c", folder_.filePath("nginx.conf"),
                           "-e", folder_.filePath("nginx-error.log")});
        require(posix_spawn(&pid_, command.argv[0], nullptr, nullptr, command.argv.data(),
                            environ) == 0,
                "cannot run nginx");
    }

    QString readLog(const QString& name) const {
        QFile file(folder_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QDir folder_;
    quint16 ports_[3] = {};
    pid_t pid_ = 0;
};

void writeSource(const QString& path, qint64 megabytes) {
    QFile file(path);
    require(file.open(QIODevice::WriteOnly), "cannot write " + path);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 m = 0; m < megabytes; ++m) {
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 7 + m * 13 + i / 251) & 0xff);
        require(file.write(block) == block.size(), "cannot write " + path);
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

Usage best(Usage a, Usage b) {
    return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu), std::min(a.peakKb, b.peakKb)};
}

struct Case {
    const char* name;
    Nginx::Listener listener;
    QStringList curlOptions;
};

void compare(const Case& c, const Nginx& server, const QString& certificate,
             const QTemporaryDir& dir, qint64 megabytes) {
    const QString source = dir.filePath("source.bin");
    const QString oursFile = dir.filePath("ours.mp3");
    const QString curlFile = dir.filePath("curl.mp3");
    const QString address = server.url(c.listener, "source.bin");
    const QString trusted = c.listener == Nginx::Http ? QString() : certificate;
    const QStringList oursCommand{QCoreApplication::applicationFilePath(), "--fetch", address,
                                  oursFile, trusted};
    QStringList curlCommand{"curl", "-s", "-o", curlFile};
    if (!trusted.isEmpty())
        curlCommand << "--cacert" << trusted;
    curlCommand << c.curlOptions << address;

    const Usage none{1e300, 1e300, 0};
    Usage ours = none, curl = none;
    double curlFlushed = 1e300;
    for (int run = 0; run < Runs; ++run) {
        ours = best(ours, measure(oursCommand));
        const Usage once = measure(curlCommand);
        curl = best(curl, once);
        curlFlushed = std::min(curlFlushed, once.wall + flushSeconds(curlFile));
    }
    require(sameBytes(source, oursFile) && sameBytes(source, curlFile),
            "a downloaded file differs from the served one");
    const QString oursConnection = server.lastConnection(c.listener, "Mozilla");
    const QString curlConnection = server.lastConnection(c.listener, "curl");
    require(oursConnection == curlConnection,
            QStringLiteral("the clients were served differently: ours %1, curl %2")
                .arg(oursConnection, curlConnection));
    std::printf(
        "%s (%s), download of %lld MB from nginx over loopback, best of %d:\n"
        "  ours %.3f s (cpu %.3f s), curl -o %.3f s (cpu %.3f s, %.3f s with its file "
        "flushed)\n"
        "  ratio %.3f, cpu %.3f, against the flushed file %.3f (goal <= 1.1, https <= 1.3)\n",
        c.name, qPrintable(oursConnection), megabytes, Runs, ours.wall, ours.cpu, curl.wall,
        curl.cpu, curlFlushed, ours.wall / curl.wall, ours.cpu / curl.cpu, ours.wall / curlFlushed);

    const double floor = peakMb({"true"});
    const double oursPeak = peakMb(oursCommand);
    const double curlPeak = peakMb(curlCommand);
    std::printf("  peak memory: ours %.1f MB, curl %.1f MB, difference %.1f MB (goal <= 30 MB;"
                " a process that does nothing shows %.1f MB here)\n",
                oursPeak, curlPeak, oursPeak - curlPeak, floor);
    std::fflush(stdout);
}

void run(const QString& folder, qint64 megabytes) {
    QTemporaryDir dir(folder + "/download-bench-XXXXXX");
    require(dir.isValid(), "cannot create the bench folder");
    writeSource(dir.filePath("source.bin"), megabytes);
    const TestCertificate certificate;
    const Nginx server(QDir(dir.path()), certificate);
    const Case cases[] = {
        {"http", Nginx::Http, {}},
        {"https, HTTP/1.1", Nginx::Https1, {"--http1.1"}},
        {"https, HTTP/2", Nginx::Https2, {"--http2"}},
    };
    for (const Case& c : cases)
        compare(c, server, certificate.certificateFile(), dir, megabytes);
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
