#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Text list files: one entry per line, CR LF after every line, no header.
// Playlists and tag exports are both written here, in UTF-8; files from
// elsewhere are read as UTF-8 when valid, otherwise as Windows-1252.
namespace ListFile {

// Replaces `path` with `lines` atomically: a failed write leaves any old file
// as it was. Throws ComponentError naming the file when it cannot be written.
void write(const QString& path, const QStringList& lines);

// Reads a list file as free-format fields, one at a time, so that the caller
// can do other work between fields:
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
    std::optional<QString> next();

  private:
    int peek() const;
    template <class Test> void skipWhile(Test skips);
    template <class Test> QStringView takeUntil(Test stops);
    void takeDelimiter();

    QString text_;
    qsizetype pos_ = 0;
};

} // namespace ListFile
