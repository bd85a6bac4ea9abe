#include "core/text/ListFile.h"

#include "core/ComponentError.h"
#include "core/RegularFile.h"
#include "core/text/TextDecoding.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

namespace ListFile {

namespace {
constexpr int EndOfFile = -1;
constexpr qsizetype BlockSize = 256 * 1024;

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

// Lines are encoded straight into one block, which is written whenever it is
// full and then reused: no allocation per line, and the memory stays small
// and warm whatever the length of the list.
void write(const QString& path, const QStringList& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file, "written");
    QStringEncoder utf8(QStringEncoder::Utf8);
    QByteArray block(BlockSize, Qt::Uninitialized);
    char* end = block.data();
    const auto writeBlock = [&] {
        const qint64 size = end - block.constData();
        if (file.write(block.constData(), size) != size)
            fail(file, "written");
        end = block.data();
    };
    for (const QString& line : lines) {
        const qsizetype space = utf8.requiredSpace(line.size()) + 2;
        if (end - block.constData() + space > block.size()) {
            writeBlock();
            if (space > block.size()) {
                block.resize(space);
                end = block.data();
            }
        }
        end = utf8.appendToBuffer(end, line);
        *end++ = '\r';
        *end++ = '\n';
    }
    writeBlock();
    if (!file.commit())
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
    text_ = decodeText(bytes);
}

int FieldReader::peek() const {
    return pos_ < text_.size() ? text_[pos_].unicode() : EndOfFile;
}

template <class Test> void FieldReader::skipWhile(Test skips) {
    while (peek() != EndOfFile && skips(peek()))
        ++pos_;
}

template <class Test> QStringView FieldReader::takeUntil(Test stops) {
    const qsizetype begin = pos_;
    while (!stops(peek()))
        ++pos_;
    return QStringView(text_).mid(begin, pos_ - begin);
}

std::optional<QString> FieldReader::next() {
    if (peek() == EndOfFile)
        return std::nullopt;
    skipWhile(isBlank);
    QStringView field;
    if (peek() == '"') {
        ++pos_;
        // Up to the closing quote or the end of the line, whichever comes first.
        field = takeUntil(endsQuoted);
        skipWhile(inField);
    } else {
        field = takeUntil(endsField);
        while (field.endsWith(u' ') || field.endsWith(u'\t'))
            field.chop(1);
    }
    QString text = field.toString();
    takeDelimiter();
    return text;
}

void FieldReader::takeDelimiter() {
    const int c = peek();
    if (c == EndOfFile)
        return;
    ++pos_;
    if (c == '\r' && peek() == '\n')
        ++pos_;
}

} // namespace ListFile
