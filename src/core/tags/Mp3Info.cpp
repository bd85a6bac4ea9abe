#include "core/tags/Mp3Info.h"

#include "core/ComponentError.h"
#include "core/RegularFile.h"
#include "core/tags/EndsOfFile.h"
#include "core/tags/Genres.h"
#include "core/tags/Id3v2Tag.h"
#include "core/tags/MpegAudio.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <memory>
#include <optional>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>

namespace {

constexpr qint64 Id3v1Size = 128;

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// `path` open for reading, refused before it is opened when `status` says it
// is no regular file, so that a pipe or a device cannot block the reader.
std::unique_ptr<EndsOfFile> openForReading(const QString& path, const FileStatus& status) {
    if (path.isEmpty())
        throw ComponentError(QStringLiteral("No MP3 file was named."));
    requireRegularFile(path, status);
    auto file = std::make_unique<EndsOfFile>(path, status.size);
    if (!file->openForReading())
        throw ComponentError(QStringLiteral("The file %1 cannot be read: %2")
                                 .arg(quoted(path), file->errorString()));
    return file;
}

MpegAudio requireMpegAudio(QIODevice& file, const QString& path) {
    if (const std::optional<MpegAudio> audio = findMpegAudio(file))
        return *audio;
    throw ComponentError(QStringLiteral("The file %1 is not an MP3 file: it holds no MPEG audio.")
                             .arg(quoted(path)));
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

// The year a tag's year text starts with ("1999", "1999-05-03"); 0 for none.
short leadingYear(const QString& text) {
    return static_cast<short>(decimal(text.left(4), 9999).value_or(0));
}

// A fixed ID3v1 field: Latin-1 up to the first zero byte, blanks trimmed.
QString id3v1Text(const QByteArray& field) {
    const qsizetype end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.first(end)).trimmed();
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
QByteArray saveTag(const QString& path, const Mp3Info::Tag& values) {
    const auto file = std::make_unique<TagLib::MPEG::File>(
        QFile::encodeName(path).constData(), TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file->isOpen())
        throw ComponentError(cannotWrite(path) + QStringLiteral(": it cannot be opened."));
    if (file->readOnly())
        throw ComponentError(cannotWrite(path) + QStringLiteral(": it is read-only."));
    // The tag on disk, so that its track number is kept.
    TagLib::ID3v1::Tag& tag = *file->ID3v1Tag(true);
    tag.setArtist(latin1Field(values.artist));
    tag.setAlbum(latin1Field(values.album));
    tag.setTitle(latin1Field(values.title));
    tag.setComment(latin1Field(values.comment));
    tag.setYear(static_cast<unsigned>(values.year));
    tag.setGenreNumber(static_cast<unsigned>(values.genre));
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

// The ID3v1 tag that ends `file`, if there is one.
std::optional<Mp3Info::Tag> readId3v1(QIODevice& file) {
    if (file.size() < Id3v1Size || !file.seek(file.size() - Id3v1Size))
        return std::nullopt;
    const QByteArray tag = file.read(Id3v1Size);
    if (tag.size() != Id3v1Size || !tag.startsWith("TAG"))
        return std::nullopt;
    const QByteArray year = tag.sliced(93, 4);
    qsizetype digits = 0;
    while (digits < year.size() && year[digits] >= '0' && year[digits] <= '9')
        ++digits;
    return Mp3Info::Tag{id3v1Text(tag.sliced(33, 30)),
                        id3v1Text(tag.sliced(63, 30)),
                        id3v1Text(tag.sliced(3, 30)),
                        id3v1Text(tag.sliced(97, 30)),
                        static_cast<short>(year.first(digits).toInt()),
                        static_cast<short>(uchar(tag[127])),
                        {}};
}

// The year frames of an ID3v2 tag: every one it has, else its version's own.
QList<const char*> yearFrames(const Id3v2Tag& tag) {
    QList<const char*> frames;
    for (const char* id : {"TYER", "TDRC"})
        if (tag.has(id))
            frames.append(id);
    if (frames.isEmpty())
        frames.append(tag.version() == 4 ? "TDRC" : "TYER");
    return frames;
}

// An ID3v2 genre: a number "(13)", "(13)Pop" or "13", or a name the table
// knows, whatever its case; any other name is kept as text with "no genre"
// for its number.
std::pair<short, QString> genreOf(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\((\\d{1,3})\\)|^(\\d{1,3})$"));
    const QRegularExpressionMatch match = number.match(text);
    if (match.hasMatch()) {
        const int value = (match.captured(1) + match.captured(2)).toInt();
        if (value <= Mp3Info::NoGenre)
            return {static_cast<short>(value), {}};
    }
    if (const std::optional<int> known = Genres::lookup(text, Qt::CaseInsensitive))
        return {static_cast<short>(*known), {}};
    return {Mp3Info::NoGenre, text};
}

Mp3Info::Tag readId3v2(const Id3v2Tag& tag) {
    const auto [genre, genreText] = genreOf(tag.text("TCON"));
    return {tag.text("TPE1"),
            tag.text("TALB"),
            tag.text("TIT2"),
            tag.comment(),
            leadingYear(tag.text(yearFrames(tag).first())),
            genre,
            genreText};
}

QString id3v2Genre(const Id3v2Tag& tag, const Mp3Info::Tag& values) {
    if (values.genre == Mp3Info::NoGenre)
        return values.genreText;
    const QString number = QString::number(values.genre);
    return tag.version() == 3 ? '(' + number + ')' : number;
}

// Puts `fields` of `values` into the ID3v2 tag, each into its frames (the
// year into every year frame), and leaves every other frame as it was.
// Returns whether anything changed.
bool update(Id3v2Tag& tag, const Mp3Info::Tag& values, const QList<Mp3Info::Field>& fields) {
    using Field = Mp3Info::Field;
    bool changed = false;
    const auto setText = [&](const char* id, const QString& value) {
        if (value != tag.text(id)) {
            tag.setText(id, value);
            changed = true;
        }
    };
    if (fields.contains(Field::Artist))
        setText("TPE1", values.artist);
    if (fields.contains(Field::Album))
        setText("TALB", values.album);
    if (fields.contains(Field::Title))
        setText("TIT2", values.title);
    if (fields.contains(Field::Comment) && values.comment != tag.comment()) {
        tag.setComment(values.comment);
        changed = true;
    }
    if (fields.contains(Field::Year))
        for (const char* id : yearFrames(tag))
            if (leadingYear(tag.text(id)) != values.year)
                setText(id, values.year == 0 ? QString() : QString::number(values.year));
    if (fields.contains(Field::Genre))
        setText("TCON", id3v2Genre(tag, values));
    return changed;
}

// The texts that the ID3v1 tag could hold only with "?".
QList<Mp3Info::TextField> replacedTexts(const Mp3Info::Tag& values) {
    using TextField = Mp3Info::TextField;
    QList<TextField> replaced;
    const std::pair<TextField, QString> texts[] = {{TextField::Artist, values.artist},
                                                   {TextField::Album, values.album},
                                                   {TextField::Title, values.title},
                                                   {TextField::Comment, values.comment}};
    for (const auto& [field, text] : texts)
        if (QString::fromLatin1(latin1(text)) != text)
            replaced.append(field);
    return replaced;
}

// Copies `path` without its first `skip` bytes and its last `cut` bytes
// into a file that replaces it only when whole.
void rewriteWithout(const QString& path, qint64 skip, qint64 cut) {
    const QString failed =
        QStringLiteral("The tags cannot be removed from the file %1: ").arg(quoted(path));
    QFile in(path);
    QSaveFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(skip))
        throw ComponentError(failed + in.errorString());
    if (!out.open(QIODevice::WriteOnly))
        throw ComponentError(failed + out.errorString());
    qint64 left = in.size() - skip - cut;
    while (left > 0) {
        const QByteArray chunk = in.read(std::min<qint64>(left, 1 << 20));
        if (chunk.isEmpty())
            throw ComponentError(failed + in.errorString());
        if (out.write(chunk) != chunk.size())
            throw ComponentError(failed + out.errorString());
        left -= chunk.size();
    }
    if (!out.commit())
        throw ComponentError(failed + out.errorString());
}

} // namespace

void Mp3Info::resetFile() {
    path_.clear();
    tag_ = {};
    loaded_ = {};
    id3v1_.reset();
    id3v2_.reset();
    id3v2Version_ = 0;
    header_ = {};
}

void Mp3Info::openFile(const QString& path) {
    openFile(path, FileStatus::of(path));
}

void Mp3Info::openFile(const QString& path, const FileStatus& status) {
    resetFile();
    path_ = path;
    const auto file = openForReading(path, status);
    const MpegAudio audio = requireMpegAudio(*file, path);
    id3v1_ = readId3v1(*file);
    if (const std::optional<Id3v2Tag> id3v2 = Id3v2Tag::read(*file)) {
        id3v2_ = readId3v2(*id3v2);
        id3v2Version_ = id3v2->version();
    }
    tag_ = id3v1_ ? *id3v1_ : id3v2_.value_or(Tag{});
    loaded_ = tag_;
    header_ = {audio.averageBitRate > 0 ? audio.averageBitRate : audio.bitRate,
               audio.sampleRate,
               static_cast<short>(audio.layer),
               audio.copyrighted,
               audio.errorProtected,
               audio.mode != MpegAudio::Mode::Mono,
               audio.original,
               audio.privateBit,
               audio.mode,
               audio.averageBitRate > 0,
               audio.seconds};
}

QList<Mp3Info::Field> Mp3Info::differences(const Tag& values, const Tag& loaded) {
    const std::pair<Field, bool> changes[] = {
        {Field::Artist, values.artist != loaded.artist},
        {Field::Album, values.album != loaded.album},
        {Field::Title, values.title != loaded.title},
        {Field::Year, values.year != loaded.year},
        {Field::Comment, values.comment != loaded.comment},
        {Field::Genre, values.genre != loaded.genre || values.genreText != loaded.genreText}};
    QList<Field> fields;
    for (const auto& [field, changed] : changes)
        if (changed)
            fields.append(field);
    return fields;
}

std::optional<short> Mp3Info::yearOf(const QString& text) {
    if (const auto year = decimal(text, 9999))
        return static_cast<short>(*year);
    return std::nullopt;
}

void Mp3Info::setYear(const QString& text) {
    const auto year = yearOf(text);
    if (!year)
        throw ComponentError(QStringLiteral("%1 is not a year: a year is a number from 0 to 9999.")
                                 .arg(quoted(text)));
    tag_.year = *year;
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
    return number == NoGenre && !tag_.genreText.isEmpty() ? tag_.genreText : Genres::name(number);
}

void Mp3Info::requireOpenMp3() const {
    if (path_.isEmpty())
        throw ComponentError(QStringLiteral("No MP3 file is open to write the tag to."));
    const auto file = openForReading(path_, FileStatus::of(path_));
    requireMpegAudio(*file, path_); // never append a tag to a file that is not an MP3
}

QList<Mp3Info::TextField> Mp3Info::writeTag(const QList<Field>& intoId3v2, bool addId3v2) {
    requireOpenMp3();
    QList<Field> fields = differences(tag_, loaded_);
    for (const Field field : intoId3v2)
        if (!fields.contains(field))
            fields.append(field);
    const QList<TextField> replaced = writeId3v1(tag_);
    if (!fields.isEmpty())
        updateId3v2(tag_, fields, addId3v2);
    loaded_ = tag_; // what the file holds now
    return replaced;
}

QList<Mp3Info::TextField> Mp3Info::writeId3v1(const Tag& values) {
    requireOpenMp3();
    QByteArray tag = saveTag(path_, values);
    writeLongComment(path_, tag, values.comment);
    if (!endsWith(path_, tag))
        throw ComponentError(cannotWrite(path_) + QStringLiteral(": the write did not complete."));
    return replacedTexts(values);
}

void Mp3Info::writeId3v2(const Tag& values, const QList<Field>& fields) {
    requireOpenMp3();
    updateId3v2(values, fields, true);
}

void Mp3Info::updateId3v2(const Tag& values, const QList<Field>& fields, bool add) const {
    std::optional<Id3v2Tag> id3v2;
    {
        QFile file(path_);
        if (file.open(QIODevice::ReadOnly))
            id3v2 = Id3v2Tag::read(file);
    }
    const bool created = !id3v2;
    if (created && !add)
        return;
    if (created)
        id3v2 = Id3v2Tag::created();
    if (!update(*id3v2, values, fields) && !created)
        return;
    const QString why = id3v2->whyNotWritable();
    if (!why.isEmpty())
        throw ComponentError(
            QStringLiteral("The ID3v2 tag of %1 was left as it was: %2.").arg(quoted(path_), why));
    id3v2->write(path_);
}

void Mp3Info::removeTags(bool id3v1, bool id3v2) {
    requireOpenMp3();
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        throw ComponentError(QStringLiteral("The file %1 cannot be read: %2")
                                 .arg(quoted(path_), file.errorString()));
    const qint64 skip = id3v2 ? Id3v2::tagSize(file.read(Id3v2::HeaderSize)) : 0;
    const qint64 cut = id3v1 && readId3v1(file) ? Id3v1Size : 0;
    file.close();
    if (skip > 0 || cut > 0)
        rewriteWithout(path_, skip, cut);
}
