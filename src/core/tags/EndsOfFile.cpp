/*
 * Serves reads of a file from two buffers filled once at opening, its first 32 KiB and up to 128
 * bytes at its end past them, and reads anything between them with pread() at the asked offset.
 * openForReading() must come first: it opens the descriptor and fills both buffers, and readData()
 * then tries head, tail and file in that order.
 */
#include "core/tags/EndsOfFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Enough for a tag-less file's first frames and the search window after a
// small ID3v2 tag; the last 128 bytes hold an ID3v1 tag.
constexpr qint64 HeadSize = 32 * 1024;
constexpr qint64 TailSize = 128;

// The part of [at, at + count) that `cached` (which starts at `start`) holds,
// copied to `data`: its length, or 0 when `at` is outside it.
qint64 copyFrom(const QByteArray& cached, qint64 start, char* data, qint64 count, qint64 at) {
    if (at < start || at >= start + cached.size())
        return 0;
    const qint64 length = std::min(count, start + cached.size() - at);
    std::memcpy(data, cached.constData() + (at - start), size_t(length));
    return length;
}

} // namespace

EndsOfFile::EndsOfFile(const QString& path, qint64 size) : path_(path), size_(size) {}

EndsOfFile::~EndsOfFile() {
    close();
}

bool EndsOfFile::openForReading() {
    descriptor_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    head_.resize(std::min(HeadSize, size_));
    head_.resize(std::max<qint64>(0, fromFile(head_.data(), head_.size(), 0)));
    // The tail starts no earlier than the head ends, so the two never overlap. Example: a
    // 20000-byte file is all in head_ with an empty tail_; a 100000-byte file gets 32768 head
    // bytes and a tail from 99872.
    tailAt_ = std::max(qint64(head_.size()), size_ - TailSize);
    tail_.resize(size_ - tailAt_);
    tail_.resize(std::max<qint64>(0, fromFile(tail_.data(), tail_.size(), tailAt_)));
    return true;
}

void EndsOfFile::close() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    // Reset so that the destructor's close() after an explicit one does not close the descriptor
    // again.
    descriptor_ = -1;
    QIODevice::close();
}

qint64 EndsOfFile::readData(char* data, qint64 maxSize) {
    qint64 done = 0;
    while (done < maxSize) {
        const qint64 at = pos() + done;
        qint64 length = copyFrom(head_, 0, data + done, maxSize - done, at);
        if (length == 0)
            length = copyFrom(tail_, tailAt_, data + done, maxSize - done, at);
        if (length == 0) {
            const qint64 before = std::min(maxSize - done, tailAt_ - at);
            length = before > 0 ? fromFile(data + done, before, at) : 0;
        }
        if (length <= 0)
            return done > 0 || length == 0 ? done : -1;
        done += length;
    }
    return done;
}

qint64 EndsOfFile::fromFile(char* data, qint64 count, qint64 at) {
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(descriptor_, data + done, size_t(count - done), at + done);
        // Interrupted by a signal: retried at the same offset.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return done > 0 ? done : got;
        done += got;
    }
    return done;
}
