/*
 * Reads a CUE sheet, rewrites each line into a copy that libcdio accepts, and writes that copy
 * with a link to the sheet's BIN into a temporary folder. The constructor reads the bytes and
 * normalises them, which passes each FILE line to `takeFileLine` to set `bin_` and the byte order.
 * It then requires a BIN to be named and to exist, and only then writes the copy. Every failure
 * throws a ComponentError that names the sheet.
 */
#include "core/cd/CueSheet.h"

#include "core/ComponentError.h"
#include "core/RegularFile.h"
#include "core/text/TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <utility>

namespace {
// A sheet of 99 tracks with every line there is stays far below this.
constexpr qint64 MaxSheetBytes = 1 << 20;

// The size is checked before `readAll`, so a large file is refused without being loaded. A UTF-8
// byte-order mark is dropped.
QByteArray readSheet(const QString& path) {
    requireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ComponentError(
            QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    if (file.size() > MaxSheetBytes)
        throw ComponentError(
            QStringLiteral("\"%1\" is not a disc image that can be read: it is too large to be a "
                           "CUE sheet.")
                .arg(path));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes;
}

// The line's first word and what follows it, with the blanks between them dropped.
std::pair<QByteArray, QByteArray> splitKeyword(const QByteArray& line) {
    // For example, "  track 01 audio" gives {"TRACK", "01 audio"}; a blank line gives two empty
    // arrays.
    const QByteArray trimmed = line.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !std::isspace(static_cast<unsigned char>(trimmed[end])))
        ++end;
    return {trimmed.left(end).toUpper(), trimmed.mid(end).trimmed()};
}
} // namespace

CueSheet::CueSheet(const QString& path) : path_(path) {
    // Must run before the check below, since only `takeFileLine` sets `bin_`.
    const QByteArray copy = normalise(readSheet(path));
    if (bin_.isEmpty())
        throw ComponentError(
            QStringLiteral("\"%1\" is not a disc image that can be read: it names no BIN file.")
                .arg(path));
    requireRegularFile(bin_);
    writeCopy(copy);
}

QByteArray CueSheet::normalise(const QByteArray& sheet) {
    QByteArray copy;
    // Every line is kept, blank ones too; the trimming below also removes a CR left by CRLF line
    // ends.
    for (QByteArray line : sheet.split('\n')) {
        auto [keyword, rest] = splitKeyword(line);
        if (keyword == "FILE") {
            takeFileLine(rest);
            // Every FILE line is given the one fixed name to which `writeCopy` links the BIN.
            line = "FILE \"image.bin\" BINARY";
        } else if (keyword == "POSTGAP") {
            line = "REM " + line.trimmed(); // a line kept, so that libcdio's line numbers hold
        } else if (keyword == "TRACK" || keyword == "FLAGS") {
            // The arguments of TRACK and FLAGS are upper-cased ("track 1 audio" becomes "TRACK 1
            // AUDIO"); other keywords keep their argument as written, so titles keep their case.
            line = keyword + ' ' + rest.toUpper();
        } else if (!keyword.isEmpty()) {
            line = keyword + ' ' + rest;
        }
        copy += line.trimmed() + '\n';
    }
    return copy;
}

// FILE "name" TYPE, or FILE name TYPE.
void CueSheet::takeFileLine(const QByteArray& rest) {
    // A second FILE line throws, so a sheet names one BIN at most.
    if (!bin_.isEmpty())
        throw ComponentError(QStringLiteral("\"%1\" names several files; only disc images with "
                                            "one BIN file can be read.")
                                 .arg(path_));
    QByteArray name;
    QByteArray type;
    if (rest.startsWith('"')) {
        // For example, "\"My Disc.bin\" binary" gives the name My Disc.bin and the type BINARY.
        // Without a closing quote, the rest is the name and the type is empty, which the check
        // below refuses.
        const qsizetype close = rest.indexOf('"', 1);
        name = rest.mid(1, close < 0 ? -1 : close - 1);
        type = close < 0 ? QByteArray() : rest.mid(close + 1).trimmed();
    } else { // the type is the last word
        // For example, "my disc.bin BINARY" stops the cut at 12, giving "my disc.bin" and
        // "BINARY"; only the last word is the type, so names with blanks work.
        qsizetype cut = rest.size();
        while (cut > 0 && !std::isspace(static_cast<unsigned char>(rest[cut - 1])))
            --cut;
        name = rest.left(cut).trimmed();
        type = rest.mid(cut);
    }
    type = type.toUpper();
    // Set before the type check so that its message can name the BIN. A relative name is resolved
    // against the sheet's folder; `QDir::filePath` returns an absolute name unchanged.
    bin_ = QDir(QFileInfo(path_).absolutePath()).filePath(decodeText(name));
    if (type != "BINARY" && type != "MOTOROLA")
        throw ComponentError(QStringLiteral("\"%1\" names \"%2\" as %3; only raw samples (BINARY "
                                            "or MOTOROLA) can be read.")
                                 .arg(path_, bin_, QString::fromLatin1(type)));
    bigEndian_ = type == "MOTOROLA";
}

void CueSheet::writeCopy(const QByteArray& sheet) const {
    QFile copy(libcdioSheet());
    // Fails when the temporary folder could not be made, the copy cannot be written in full, or
    // the link cannot be created. The link takes the BIN's absolute path, under the name the
    // copy's FILE lines use.
    if (!copy_.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(sheet) != sheet.size() ||
        !QFile::link(QFileInfo(bin_).absoluteFilePath(),
                     copy_.filePath(QStringLiteral("image.bin"))))
        throw ComponentError(
            QStringLiteral("Cannot prepare \"%1\" for reading in the temporary folder.")
                .arg(path_));
}
