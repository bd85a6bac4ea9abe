#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

// Text list files: one entry per line, CR LF after every line, the locale's
// 8-bit encoding, no header. Playlists and tag exports are both written here.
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
    // Throws ComponentError naming the file when it cannot be opened.
    explicit FieldReader(const QString& path);

    // The next field, or nothing at the end of the file. Throws ComponentError
    // naming the file when reading fails.
    std::optional<QString> next();

  private:
    int peek();
    void take() { ++pos_; }
    bool refill();
    void skipBlanks();
    void appendUntil(bool (*stops)(int));
    void skipToDelimiter();
    void takeDelimiter();

    QFile file_;
    QByteArray chunk_;
    qsizetype pos_ = 0;
    QByteArray field_;
};

} // namespace ListFile
