#include "core/text/ListFile.h"

#include "core/ComponentError.h"

#include <QSaveFile>
#include <algorithm>

namespace ListFile {

namespace {
constexpr int EndOfFile = -1;
constexpr qsizetype ChunkSize = 64 * 1024;
constexpr qsizetype BlockSize = 64 * 1024;

bool isBlank(int c) {
    return c == ' ' || c == '\t';
}
bool endsLine(int c) {
    return c == '\r' || c == '\n' || c == EndOfFile;
}
bool endsField(int c) {
    return c == ',' || endsLine(c);
}
bool endsQuoted(int c) {
    return c == '"' || endsLine(c);
}

[[noreturn]] void fail(const QFileDevice& file, const char* doing) {
    throw ComponentError(QStringLiteral("The file \"%1\" cannot be %2: %3")
                             .arg(file.fileName(), QLatin1StringView(doing), file.errorString()));
}
} // namespace

// Lines go out in blocks: one device write per line costs more than the
// encoding itself on a long list.
void write(const QString& path, const QStringList& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file, "written");
    QByteArray block;
    for (const QString& line : lines) {
        block += line.toLocal8Bit();
        block += "\r\n";
        if (block.size() >= BlockSize) {
            file.write(block);
            block.resize(0);
        }
    }
    file.write(block);
    if (!file.commit())
        fail(file, "written");
}

FieldReader::FieldReader(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::ReadOnly))
        fail(file_, "opened");
    static constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
    peek();
    if (chunk_.startsWith(byteOrderMark))
        pos_ = qsizetype(sizeof byteOrderMark) - 1;
}

std::optional<QString> FieldReader::next() {
    if (peek() == EndOfFile)
        return std::nullopt;
    skipBlanks();
    field_.resize(0);
    if (peek() == '"') {
        take();
        // Up to the closing quote or the end of the line, whichever comes first.
        appendUntil(endsQuoted);
        skipToDelimiter();
    } else {
        appendUntil(endsField);
        while (field_.endsWith(' ') || field_.endsWith('\t'))
            field_.chop(1);
    }
    takeDelimiter();
    return QString::fromLocal8Bit(field_);
}

int FieldReader::peek() {
    if (pos_ == chunk_.size() && !refill())
        return EndOfFile;
    return static_cast<unsigned char>(chunk_[pos_]);
}

bool FieldReader::refill() {
    chunk_.resize(ChunkSize);
    const qint64 got = file_.read(chunk_.data(), ChunkSize);
    if (got < 0)
        fail(file_, "read");
    chunk_.resize(got);
    pos_ = 0;
    return got > 0;
}

void FieldReader::skipBlanks() {
    while (isBlank(peek()))
        take();
}

// Copies whole runs of the chunk at once. The delimiters are ASCII, which the
// locale's encoding (UTF-8) never uses inside a multi-byte character.
void FieldReader::appendUntil(bool (*stops)(int)) {
    while (peek() != EndOfFile) {
        const char* begin = chunk_.constData() + pos_;
        const char* end = chunk_.constData() + chunk_.size();
        const char* stop = std::find_if(begin, end, [stops](char c) { return stops(uchar(c)); });
        field_.append(begin, stop - begin);
        pos_ += stop - begin;
        if (stop != end)
            return;
    }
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
    if (c == '\r' && peek() == '\n')
        take();
}

} // namespace ListFile
