/*
 * Lines keeps a list as one UTF-8 buffer plus each line's start offset, so appending, removing and
 * writing work on raw bytes. FieldReader decodes a whole file to UTF-8 once, then walks it with a
 * byte position, peek() and the test lambdas, cutting one field per next() call.
 */
#include "core/text/ListFile.h"

#include "core/ComponentError.h"
#include "core/RegularFile.h"
#include "core/text/TextDecoding.h"

#include <QFile>
#include <QSaveFile>

namespace ListFile {

namespace {
// No byte can give this value, since peek() returns bytes as 0 to 255.
constexpr int EndOfFile = -1;

// Lambdas rather than functions: each has its own type, so the reader's
// templates are made once per test, with the test inlined.
constexpr auto isBlank = [](int c) { return c == ' ' || c == '\t'; };
constexpr auto endsLine = [](int c) { return c == '\r' || c == '\n' || c == EndOfFile; };
constexpr auto endsField = [](int c) { return c == ',' || endsLine(c); };
constexpr auto endsQuoted = [](int c) { return c == '"' || endsLine(c); };
constexpr auto inField = [](int c) { return !endsField(c); };

[[noreturn]] void fail(const QFileDevice& file, const char* doing) {
    throw ComponentError(QStringLiteral("The file \"%1\" cannot be %2: %3")
                             .arg(file.fileName(), QLatin1StringView(doing), file.errorString()));
}

} // namespace

QByteArrayView Lines::at(qsizetype index) const {
    const qsizetype start = starts_.at(index);
    const qsizetype end = index + 1 < starts_.size() ? starts_.at(index + 1) : bytes_.size();
    // The length stops two bytes short of the next start to leave out the CR LF that append()
    // always adds: starts 0 and 5 for "abc" plus CR LF give a length of 3.
    return QByteArrayView(bytes_).sliced(start, end - start - 2);
}

void Lines::append(QByteArrayView line) {
    starts_.append(bytes_.size());
    bytes_.append(line).append("\r\n", 2);
}

void Lines::append(const Lines& lines) {
    // The other list's starts are shifted by this buffer's old length so they still point at their
    // lines once the bytes are joined.
    const qsizetype offset = bytes_.size();
    starts_.reserve(starts_.size() + lines.starts_.size());
    for (const qsizetype start : lines.starts_)
        starts_.append(offset + start);
    bytes_.append(lines.bytes_);
}

void Lines::remove(qsizetype first, qsizetype count) {
    const qsizetype end = first + count;
    const qsizetype byteStart = starts_.at(first);
    const qsizetype byteEnd = end < starts_.size() ? starts_.at(end) : bytes_.size();
    bytes_.remove(byteStart, byteEnd - byteStart);
    starts_.remove(first, count);
    for (qsizetype i = first; i < starts_.size(); ++i)
        starts_[i] -= byteEnd - byteStart;
}

void Lines::clear() {
    bytes_.clear();
    starts_.clear();
}

Lines encodeLines(const QStringList& texts) {
    Lines lines;
    for (const QString& text : texts)
        lines.append(text.toUtf8());
    return lines;
}

void write(const QString& path, const Lines& lines) {
    QSaveFile file(path);
    // QSaveFile replaces the file only on commit; an open failure, short write or failed commit
    // all reach fail() with the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(lines.bytes()) != lines.bytes().size() ||
        !file.commit())
        fail(file, "written");
}

FieldReader::FieldReader(const QString& path) {
    requireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file, "opened");
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(file, "read");
    text_ = utf8Text(bytes);
}

int FieldReader::peek() const {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : EndOfFile;
}

template <class Test> void FieldReader::skipWhile(Test skips) {
    while (peek() != EndOfFile && skips(peek()))
        ++pos_;
}

template <class Test> QByteArrayView FieldReader::takeUntil(Test stops) {
    const qsizetype begin = pos_;
    // Every stop test includes EndOfFile, so the loop halts at the end of the text.
    while (!stops(peek()))
        ++pos_;
    return QByteArrayView(text_).sliced(begin, pos_ - begin);
}

std::optional<QByteArray> FieldReader::next() {
    // Checked before blanks are skipped, so a final line end adds no field while a last line of
    // only blanks still gives an empty one.
    if (peek() == EndOfFile)
        return std::nullopt;
    skipWhile(isBlank);
    QByteArrayView field;
    if (peek() == '"') {
        ++pos_;
        // Up to the closing quote or the end of the line, whichever comes first.
        field = takeUntil(endsQuoted);
        // Drops whatever follows the closing quote, the quote itself included, up to the comma or
        // line end.
        skipWhile(inField);
    } else {
        field = takeUntil(endsField);
        // Only trailing blanks remain to trim; leading ones were skipped above.
        while (field.endsWith(' ') || field.endsWith('\t'))
            field.chop(1);
    }
    QByteArray text = field.toByteArray();
    takeDelimiter();
    return text;
}

void FieldReader::takeDelimiter() {
    const int c = peek();
    if (c == EndOfFile)
        return;
    ++pos_;
    // A CR LF pair is taken as one delimiter, so it ends one line rather than two.
    if (c == '\r' && peek() == '\n')
        ++pos_;
}

} // namespace ListFile
