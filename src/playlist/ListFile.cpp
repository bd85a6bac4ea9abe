/*
 * Writes and reads comma-separated list files in the local 8-bit encoding. write adds CRLF after
 * each line through QSaveFile, so the file is replaced only when commit succeeds. FieldReader
 * reads in 64 KiB chunks through peek and take and skips a UTF-8 byte order mark at the start.
 * next returns one field at a time, quoted or not, and nothing at end of file. Any open, read or
 * write failure throws ComponentError.
 */
#include "playlist/ListFile.h"

#include "platform/ComponentError.h"

#include <QSaveFile>

namespace ListFile {

namespace {
constexpr int EndOfFile = -1;
constexpr qsizetype ChunkSize = 64 * 1024;

bool isBlank(int c) {
    return c == ' ' || c == '\t';
}
bool endsLine(int c) {
    return c == '\r' || c == '\n' || c == EndOfFile;
}
bool endsField(int c) {
    return c == ',' || endsLine(c);
}

[[noreturn]] void fail(const QFileDevice& file, const char* doing) {
    throw ComponentError(QStringLiteral("The file \"%1\" cannot be %2: %3")
                             .arg(file.fileName(), QLatin1StringView(doing), file.errorString()));
}
} // namespace

void write(const QString& path, const QStringList& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file, "written");
    for (const QString& line : lines) {
        file.write(line.toLocal8Bit());
        file.write("\r\n", 2);
    }
    if (!file.commit())
        fail(file, "written");
}

FieldReader::FieldReader(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::ReadOnly))
        fail(file_, "opened");
    static constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
    peek();
    // peek has already loaded the first chunk, so a mark in the first three bytes is seen. sizeof
    // counts the terminating null, hence the minus one.
    if (chunk_.startsWith(byteOrderMark))
        pos_ = qsizetype(sizeof byteOrderMark) - 1;
}

std::optional<QString> FieldReader::next() {
    // A file ending right after a delimiter yields no trailing empty field.
    if (peek() == EndOfFile)
        return std::nullopt;
    skipBlanks();
    QByteArray field;
    // A quoted field keeps commas and blanks up to the closing quote, with no doubled-quote
    // escape. Whatever follows the quote up to the delimiter is dropped: `"a,b" x,c` gives a,b and
    // then c.
    if (peek() == '"') {
        take();
        field = readQuoted();
        skipToDelimiter();
    } else {
        field = readUnquoted();
    }
    takeDelimiter();
    return QString::fromLocal8Bit(field);
}

int FieldReader::peek() {
    if (pos_ == chunk_.size() && !refill())
        return EndOfFile;
    // The cast keeps bytes above 0x7F positive, so they never equal EndOfFile.
    return static_cast<unsigned char>(chunk_[pos_]);
}

bool FieldReader::refill() {
    chunk_.resize(ChunkSize);
    const qint64 got = file_.read(chunk_.data(), ChunkSize);
    if (got < 0)
        fail(file_, "read");
    // A short read shrinks the chunk, so the pos_ == size test in peek refills exactly when the
    // chunk is used up.
    chunk_.resize(got);
    pos_ = 0;
    return got > 0;
}

void FieldReader::skipBlanks() {
    while (isBlank(peek()))
        take();
}

QByteArray FieldReader::readUnquoted() {
    QByteArray field;
    for (int c = peek(); !endsField(c); c = peek()) {
        field += char(c);
        take();
    }
    // Leading blanks were already skipped by next, so only trailing ones remain to trim.
    while (field.endsWith(' ') || field.endsWith('\t'))
        field.chop(1);
    return field;
}

// Up to the closing quote or the end of the line, whichever comes first.
QByteArray FieldReader::readQuoted() {
    QByteArray field;
    for (int c = peek(); c != '"' && !endsLine(c); c = peek()) {
        field += char(c);
        take();
    }
    return field;
}

void FieldReader::skipToDelimiter() {
    while (!endsField(peek()))
        take();
}

void FieldReader::takeDelimiter() {
    const int c = peek();
    if (c == EndOfFile)
        return;
    take();
    // CR LF counts as a single line end, so no empty field appears between the two characters.
    if (c == '\r' && peek() == '\n')
        take();
}

} // namespace ListFile
