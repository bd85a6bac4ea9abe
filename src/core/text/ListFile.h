#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Text list files: one entry per line, CR LF after every line, no header.
// Playlists and tag exports are both written here, in UTF-8; files from
// elsewhere are read as UTF-8 when valid, otherwise as Windows-1252.
namespace ListFile {

// The lines of a list file in the file's own form: UTF-8, each followed by
// CR LF, back to back in one buffer. A list of a hundred thousand files is a
// few allocations, and writing it out is one write.
class Lines {
  public:
    qsizetype size() const { return starts_.size(); }
    bool isEmpty() const { return starts_.isEmpty(); }
    // Line `index`, without its CR LF.
    QByteArrayView at(qsizetype index) const;
    // Every line with its CR LF: the file's bytes.
    const QByteArray& bytes() const { return bytes_; }

    void append(QByteArrayView line);
    void append(const Lines& lines);
    void remove(qsizetype first, qsizetype count);
    void clear();

  private:
    QByteArray bytes_;
    QList<qsizetype> starts_;
};

// Text lines as the lines of a list file.
Lines encodeLines(const QStringList& texts);

// Replaces `path` with `lines` atomically: a failed write leaves any old file
// as it was. Throws ComponentError naming the file when it cannot be written.
void write(const QString& path, const Lines& lines);

// Reads a list file as free-format fields, in UTF-8, one at a time, so that the caller can do other
// work between fields:
// - a field ends at a comma, a line end (CR LF, CR or LF) or the end of the file;
// - blanks (space, tab) around an unquoted field are dropped; quotes inside it are text;
// - a field starting with a double quote runs to the next quote, commas included,
//   and what follows the closing quote up to the delimiter is dropped; an unclosed
//   quote ends with its line, so a stray quote never swallows the entries after it;
// - an empty line is an empty field; a final line end adds no field;
// - a UTF-8 byte order mark at the start is not text.
class FieldReader {
  public:
    // Reads and decodes the whole file: whether it is UTF-8 can only be told
    // from all of it. Throws ComponentError naming the file when it is not a
    // regular file or cannot be read.
    explicit FieldReader(const QString& path);

    // The next field, or nothing at the end of the file.
    std::optional<QByteArray> next();

  private:
    int peek() const;
    template <class Test> void skipWhile(Test skips);
    template <class Test> QByteArrayView takeUntil(Test stops);
    void takeDelimiter();

    QByteArray text_;
    qsizetype pos_ = 0;
};

} // namespace ListFile
