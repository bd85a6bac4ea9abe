#pragma once

#include <QByteArrayView>
#include <QString>

// Reads single values from INI text with the lookup rules of Windows profile
// files, which QSettings does not follow (it splits values at commas, applies
// backslash escapes, is case-sensitive and lets the last duplicate win):
// - lines end at CR or LF and are trimmed; "[name]" opens a section whose name
//   runs to the last "]" and is trimmed; "key=value" splits at the first "=";
// - names match without regard to case; the first section of a name is the
//   only one searched and the first key of a name in it wins;
// - one pair of matching quotes (' or ") around a value is removed;
// - ";" lines, lines without "=" and keys before any section are never found;
// - text is decoded by decodeText() (a byte-order mark decides, else UTF-8
//   when valid, else Windows-1252).
// A missing file, section or key gives an empty text.
class IniReader {
  public:
    // Reads the file afresh on every call, so a rewritten file is seen at once.
    // Throws ComponentError when `path` names something other than a regular
    // file, or a file that cannot be read.
    QString readValue(const QString& path, const QString& section, const QString& key) const;

    // The same lookup in INI text already in memory.
    static QString valueIn(QByteArrayView bytes, const QString& section, const QString& key);
};
