#include "core/tags/Mp3Info.h"

#include "core/tags/Genres.h"
#include "core/ComponentError.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegheader.h>

namespace {

constexpr qint64 Id3v1Size = 128;

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Opens `path` for TagLib. TagLib itself accepts a missing path or a directory
// without complaint, so those are told apart here.
std::unique_ptr<TagLib::MPEG::File> openMpeg(const QString& path) {
    if (path.isEmpty())
        throw ComponentError(QStringLiteral("No MP3 file was named."));
    const QFileInfo info(path);
    if (!info.exists())
        throw ComponentError(QStringLiteral("The file %1 does not exist.").arg(quoted(path)));
    if (!info.isFile())
        throw ComponentError(QStringLiteral("%1 is not a file.").arg(quoted(path)));
    auto file = std::make_unique<TagLib::MPEG::File>(
        QFile::encodeName(path).constData(), TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file->isOpen())
        throw ComponentError(QStringLiteral("The file %1 cannot be read.").arg(quoted(path)));
    return file;
}

// The header of the first MPEG audio frame. TagLib opens any file as valid (a
// text file, a WAV, an empty file), so only a frame proves that it is an MP3.
TagLib::MPEG::Header firstFrame(TagLib::MPEG::File& file, const QString& path) {
    const long offset = file.firstFrameOffset();
    if (offset >= 0) {
        // firstFrameOffset() has already checked the frame against the next one.
        TagLib::MPEG::Header header(&file, offset, false);
        if (header.isValid() && header.layer() > 0)
            return header;
    }
    throw ComponentError(QStringLiteral("The file %1 is not an MP3 file: it holds no MPEG audio.")
                             .arg(quoted(path)));
}

QString toQString(const TagLib::String& text) {
    return QString::fromStdWString(text.toWString());
}

// ID3v1 holds Latin-1, and TagLib writes any other text as an empty field:
// keep what fits and mark the rest.
QByteArray latin1(const QString& text) {
    QByteArray bytes;
    for (const char32_t c : text.toUcs4())
        bytes += c < 256 ? static_cast<char>(c) : '?';
    return bytes;
}

TagLib::String latin1Field(const QString& text) {
    return TagLib::String(latin1(text).toStdString(), TagLib::String::Latin1);
}

// A number of 1 or more ASCII digits no larger than `maximum`.
std::optional<int> decimal(const QString& text, int maximum) {
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number > maximum)
        return std::nullopt;
    return number;
}

ComponentError notAGenre(const QString& text) {
    return ComponentError(
        QStringLiteral("%1 is not a genre number: those run from 0 to 255.").arg(text));
}

// TagLib does not report a failed write, so the end of the file is read back:
// it must be the tag, or no tag where TagLib removes an empty one.
bool endsWith(const QString& path, const QByteArray& tag) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() < Id3v1Size)
        return tag.isEmpty();
    if (!file.seek(file.size() - Id3v1Size))
        return false;
    const QByteArray tail = file.read(Id3v1Size);
    return tag.isEmpty() ? !tail.startsWith("TAG") : tail == tag;
}

QString cannotWrite(const QString& path) {
    return QStringLiteral("The tag cannot be written to the file %1").arg(quoted(path));
}

// Saves the values as the ID3v1 tag of `path` and returns the tag as it must
// now end the file (empty when TagLib removes an empty tag).
QByteArray saveTag(const QString& path, const Mp3Info& values) {
    const auto file = openMpeg(path);
    firstFrame(*file, path); // never append a tag to a file that is not an MP3
    if (file->readOnly())
        throw ComponentError(cannotWrite(path) + QStringLiteral(": it is read-only."));
    // The tag on disk, so that its track number is kept.
    TagLib::ID3v1::Tag& tag = *file->ID3v1Tag(true);
    tag.setArtist(latin1Field(values.artist()));
    tag.setAlbum(latin1Field(values.album()));
    tag.setTitle(latin1Field(values.title()));
    tag.setComment(latin1Field(values.comment()));
    tag.setYear(static_cast<unsigned>(values.year()));
    tag.setGenreNumber(static_cast<unsigned>(values.genre()));
    const TagLib::ByteVector rendered = tag.isEmpty() ? TagLib::ByteVector() : tag.render();
    // Plain save(ID3v1) strips an ID3v2 tag, and Duplicate copies its values
    // into empty ID3v1 fields: neither may happen.
    if (!file->save(TagLib::MPEG::File::ID3v1, TagLib::File::StripNone, TagLib::ID3v2::v4,
                    TagLib::File::DoNotDuplicate))
        throw ComponentError(cannotWrite(path) + QLatin1Char('.'));
    return QByteArray(rendered.data(), static_cast<qsizetype>(rendered.size()));
}

// TagLib writes every tag as ID3v1.1, whose comment stops at 28 bytes to make
// room for a track number. A tag without one gets all 30 bytes of ID3v1.0 for
// its comment back; a failed write shows in the check that follows.
void writeLongComment(const QString& path, QByteArray& tag, const QString& comment) {
    constexpr qsizetype CommentAt = 97;
    constexpr qsizetype CommentSize = 30;
    constexpr qsizetype TrackAt = 126;
    const QByteArray text = latin1(comment).leftJustified(CommentSize, '\0', true);
    if (tag.isEmpty() || tag[TrackAt] != '\0' || text[CommentSize - 2] == '\0')
        return;
    tag.replace(CommentAt, CommentSize, text);
    QFile file(path);
    if (file.open(QIODevice::ReadWrite) && file.seek(file.size() - Id3v1Size + CommentAt))
        file.write(text);
}

} // namespace

void Mp3Info::resetFile() {
    path_.clear();
    tag_ = {};
    header_ = {};
}

void Mp3Info::openFile(const QString& path) {
    resetFile();
    path_ = path;
    const auto file = openMpeg(path);
    const TagLib::MPEG::Header frame = firstFrame(*file, path);
    const TagLib::ID3v1::Tag& tag = *file->ID3v1Tag(true);
    tag_ = {toQString(tag.artist()),        toQString(tag.album()),
            toQString(tag.title()),         toQString(tag.comment()),
            static_cast<short>(tag.year()), static_cast<short>(tag.genreNumber())};
    header_ = {frame.bitrate(),
               frame.sampleRate(),
               static_cast<short>(frame.layer()),
               frame.isCopyrighted(),
               frame.protectionEnabled(),
               frame.channelMode() != TagLib::MPEG::Header::SingleChannel,
               frame.isOriginal()};
}

void Mp3Info::setYear(const QString& text) {
    const auto year = decimal(text, 9999);
    if (!year)
        throw ComponentError(QStringLiteral("%1 is not a year: a year is a number from 0 to 9999.")
                                 .arg(quoted(text)));
    tag_.year = static_cast<short>(*year);
}

void Mp3Info::setGenre(short number) {
    if (number < 0 || number > 255)
        throw notAGenre(QString::number(number));
    tag_.genre = number;
}

void Mp3Info::setGenre(const QString& decimalText) {
    const auto number = decimal(decimalText, 255);
    if (!number)
        throw notAGenre(quoted(decimalText));
    tag_.genre = static_cast<short>(*number);
}

QString Mp3Info::genreName(short number) const {
    return Genres::name(number);
}

void Mp3Info::writeTag() {
    if (path_.isEmpty())
        throw ComponentError(QStringLiteral("No MP3 file is open to write the tag to."));
    QByteArray tag = saveTag(path_, *this);
    writeLongComment(path_, tag, comment());
    if (!endsWith(path_, tag))
        throw ComponentError(cannotWrite(path_) + QStringLiteral(": the write did not complete."));
}
