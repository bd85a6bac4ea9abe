/*
 * Parses an ID3v2 tag into frames that keep their raw bytes, lets text and comment frames be read
 * and replaced, and writes the tag back into its file. read() loads the whole body, undoes
 * tag-wide unsynchronisation, keeps any extended header and lets readFrames() split the rest; the
 * setters build frames through replace() and renderFrame(). write() sums the raw frames and either
 * overwrites the old tag's room or copies the audio behind a larger tag. complete_, set while
 * reading, is one of the checks whyNotWritable() makes before a rewrite.
 */
#include "core/tags/Id3v2Tag.h"

#include "core/ComponentError.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <numeric>

namespace {

constexpr qint64 FrameHeaderSize = 10;
constexpr qint64 V22FrameHeaderSize = 6;
constexpr qint64 FooterSize = 10;
// Padding a tag gets when the file is rewritten, so that later edits growing the frames by up to
// this many bytes fit in place without moving the audio again.
constexpr qint64 NewPadding = 2048;
constexpr quint8 Unsynchronised = 0x80;
constexpr quint8 ExtendedHeader = 0x40;
constexpr quint8 Footer = 0x10;

quint32 bigEndian(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
}

quint32 bigEndian24(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) << 16 | quint32(u[1]) << 8 | u[2];
}

// The ID3v2.3 name of an ID3v2.2 frame that this class reads; other frames
// keep their three letters.
QByteArray v23Id(const QByteArray& v22Id) {
    static const std::pair<const char*, const char*> Ids[] = {
        {"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TAL", "TALB"},
        {"TYE", "TYER"}, {"TCO", "TCON"}, {"COM", "COMM"},
    };
    for (const auto& [v22, v23] : Ids)
        if (v22Id == v22)
            return v23;
    return v22Id;
}

// Seven bits of each byte, as the tag's sizes are written; -1 when a byte
// has its high bit set.
qint64 syncSafe(const char* p) {
    // Example: bytes 00 00 02 01 give (2 << 7) | 1 = 257.
    qint64 value = 0;
    for (int i = 0; i < 4; ++i) {
        if (uchar(p[i]) & 0x80)
            return -1;
        value = value << 7 | uchar(p[i]);
    }
    return value;
}

QByteArray syncSafeBytes(qint64 value) {
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 7)
        bytes[i] = char(value & 0x7F);
    return bytes;
}

QByteArray bigEndianBytes(quint32 value) {
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// Undoes the unsynchronisation that puts a zero after every 0xFF byte.
QByteArray resynchronised(const QByteArray& bytes) {
    QByteArray result;
    result.reserve(bytes.size());
    // Example: FF 00 E0 becomes FF E0; an FF at the very end, or one followed by anything but
    // zero, stays as it is.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        result += bytes[i];
        if (uchar(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return result;
}

bool isFrameId(QByteArrayView id) {
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Text in one of the four encodings a frame names in its first byte. Every
// string terminator becomes U+0000, and byte-order marks are dropped.
QString decoded(char encoding, QByteArrayView bytes) {
    QString text;
    switch (encoding) {
    case 0:
        text = QString::fromLatin1(bytes);
        break;
    case 1:
    case 2: {
        // Encoding 2 is UTF-16BE without a mark; encoding 1 carries one, and text not starting
        // with an FE FF mark is decoded as little-endian.
        const bool bigEndianText = encoding == 2 || bytes.startsWith("\xFE\xFF");
        QStringDecoder decoder(bigEndianText ? QStringConverter::Utf16BE
                                             : QStringConverter::Utf16LE);
        text = decoder.decode(bytes);
        break;
    }
    default:
        text = QString::fromUtf8(bytes);
    }
    text.remove(QChar(0xFEFF));
    return text;
}

// The encoding byte and the bytes of `text`: Latin-1 when it holds it, else
// UTF-16 with a byte-order mark (ID3v2.3) or UTF-8 (ID3v2.4).
QByteArray encoded(int version, const QString& text) {
    // Example: "Café" fits Latin-1 and becomes 00 then its four bytes; text with a character above
    // U+00FF becomes 03 plus UTF-8 in version 4, or 01 FF FE plus UTF-16LE in any other version.
    const bool latin1 =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
    if (latin1)
        return '\0' + text.toLatin1();
    if (version == 4)
        return '\3' + text.toUtf8();
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\1\xFF\xFE", 3) + QByteArray(encoder.encode(text));
}

// The empty description that opens a comment's text, in the text's encoding.
QByteArray emptyDescription(char encoding) {
    return encoding == 1 ? QByteArray("\xFF\xFE\0\0", 4) : QByteArray(1, '\0');
}

} // namespace

qint64 Id3v2::tagSize(const QByteArray& header) {
    if (header.size() < HeaderSize || !header.startsWith("ID3") || uchar(header[3]) == 0xFF ||
        uchar(header[4]) == 0xFF)
        return 0;
    // Example: size bytes 00 00 02 01 give a body of 257, so the tag takes 267 bytes, or 277 with
    // a version 4 footer.
    const qint64 body = syncSafe(header.constData() + 6);
    if (body < 0)
        return 0;
    const bool footer = header[3] == 4 && (header[5] & Footer);
    return HeaderSize + body + (footer ? FooterSize : 0);
}

std::optional<Id3v2Tag> Id3v2Tag::read(QIODevice& file) {
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray header = file.read(Id3v2::HeaderSize);
    const qint64 size = Id3v2::tagSize(header);
    if (size == 0)
        return std::nullopt;
    Id3v2Tag tag;
    tag.version_ = header[3];
    tag.revision_ = quint8(header[4]);
    tag.flags_ = quint8(header[5]);
    tag.originalSize_ = size;
    const qint64 bodySize = syncSafe(header.constData() + 6);
    QByteArray body = file.read(bodySize);
    tag.complete_ = body.size() == bodySize;
    // ID3v2.2 has no extended header; its flag there marks a compression
    // that was never defined.
    const bool compressedV22 = tag.version_ == 2 && (tag.flags_ & ExtendedHeader);
    if (!tag.complete_ || tag.version_ < 2 || tag.version_ > 4 || compressedV22)
        return tag; // present, but without frames
    // Versions 2 and 3 unsynchronise the whole body, so it is undone before frames are split;
    // version 4 marks it per frame, handled in readFrames().
    if (tag.version_ != 4 && (tag.flags_ & Unsynchronised))
        body = resynchronised(body);

    qint64 at = 0;
    if (tag.version_ != 2 && tag.flags_ & ExtendedHeader && body.size() >= 4) {
        // A version 3 extended header's size leaves out its own four size bytes, hence the + 4;
        // version 4 writes a sync-safe size that includes them.
        const qint64 extended =
            tag.version_ == 3 ? bigEndian(body.constData()) + 4 : syncSafe(body.constData());
        if (extended < 4 || extended > body.size()) {
            tag.complete_ = false;
            return tag;
        }
        tag.extendedHeader_ = body.first(extended);
        at = extended;
    }
    at = tag.readFrames(body, at);
    // What follows the frames must be padding: anything else would be lost
    // in a rewrite.
    const QByteArrayView rest = QByteArrayView(body).sliced(at);
    tag.complete_ = std::all_of(rest.begin(), rest.end(), [](char c) { return c == '\0'; });
    return tag;
}

Id3v2Tag Id3v2Tag::created() {
    // With originalSize_ 0 there is no room in the file, so write() always takes the path that
    // puts the new tag in front of the whole file.
    Id3v2Tag tag;
    tag.version_ = 4;
    return tag;
}

// Reads the frames of `body` from `at` on; returns where they end.
qint64 Id3v2Tag::readFrames(const QByteArray& body, qint64 at) {
    const qint64 headerSize = version_ == 2 ? V22FrameHeaderSize : FrameHeaderSize;
    const qint64 idSize = version_ == 2 ? 3 : 4;
    while (at + headerSize <= body.size()) {
        const char* h = body.constData() + at;
        if (!isFrameId(QByteArrayView(h, idSize)))
            break; // padding
        const qint64 size = version_ == 2   ? bigEndian24(h + 3)
                            : version_ == 3 ? bigEndian(h + 4)
                                            : syncSafe(h + 4);
        if (size < 0 || at + headerSize + size > body.size())
            break;
        Frame frame;
        frame.id = version_ == 2 ? v23Id(QByteArray(h, 3)) : QByteArray(h, 4);
        // raw keeps the frame exactly as found, flags included, so render() writes untouched
        // frames back byte for byte; data is what text() and comment() decode.
        frame.raw = body.sliced(at, headerSize + size);
        frame.data = frame.raw.sliced(headerSize);
        const quint8 format = version_ == 2 ? 0 : quint8(h[9]);
        if (version_ == 3) {
            // Version 3: 0x80 compression and 0x40 encryption make the data unreadable; 0x20 puts
            // a group byte in front of it.
            frame.readable = !(format & 0xC0);
            if (format & 0x20)
                frame.data.remove(0, 1);
        } else if (version_ == 4) {
            // Version 4: 0x08 compression and 0x04 encryption make it unreadable; the group byte
            // (0x40) precedes the four-byte data length (0x01), so they are removed in that order,
            // and 0x02 unsynchronises this frame alone.
            frame.readable = !(format & 0x0C);
            if (format & 0x40)
                frame.data.remove(0, 1);
            if (format & 0x01)
                frame.data.remove(0, 4);
            if (format & 0x02)
                frame.data = resynchronised(frame.data);
        }
        frames_.append(frame);
        at += headerSize + size;
    }
    return at;
}

const Id3v2Tag::Frame* Id3v2Tag::find(const char* id) const {
    for (const Frame& frame : frames_)
        if (frame.id == id)
            return &frame;
    return nullptr;
}

bool Id3v2Tag::has(const char* id) const {
    return find(id) != nullptr;
}

QString Id3v2Tag::text(const char* id) const {
    const Frame* frame = find(id);
    if (!frame || !frame->readable || frame->data.isEmpty())
        return {};
    // The first byte names the encoding; cutting at the first U+0000 keeps only the first of
    // several values and drops a terminator.
    return decoded(frame->data[0], frame->data.sliced(1)).section(QChar(0), 0, 0);
}

QString Id3v2Tag::comment() const {
    // A comment's data is the encoding byte, a three-byte language, a description, its terminator
    // and the text; sliced(4) skips the first two, so section 0 is the description and section 1
    // the text. Example: 00 'e' 'n' 'g' 00 'h' 'i' gives "" and "hi".
    for (const Frame& frame : frames_) {
        if (frame.id != "COMM" || !frame.readable || frame.data.size() < 4)
            continue;
        const QString fields = decoded(frame.data[0], frame.data.sliced(4));
        if (fields.section(QChar(0), 0, 0).isEmpty())
            return fields.section(QChar(0), 1, 1);
    }
    return {};
}

QByteArray Id3v2Tag::renderFrame(const char* id, const QByteArray& data) const {
    const QByteArray size =
        version_ == 3 ? bigEndianBytes(quint32(data.size())) : syncSafeBytes(data.size());
    return QByteArray(id) + size + QByteArray(2, '\0') + data;
}

// `old` (one of the frames, or null) gives way to a frame `id` with `data`,
// or to nothing when `data` is empty.
void Id3v2Tag::replace(const Frame* old, const char* id, const QByteArray& data) {
    // `old` points into frames_, so subtracting the array start gives its index; it is taken
    // before the list changes, since a change may move the frames and leave `old` dangling.
    const qsizetype index = old ? old - frames_.constData() : frames_.size();
    if (data.isEmpty()) {
        if (old)
            frames_.remove(index);
        return;
    }
    Frame frame{id, renderFrame(id, data), data, true};
    if (old)
        frames_[index] = frame;
    else
        frames_.append(frame);
}

void Id3v2Tag::setText(const char* id, const QString& text) {
    replace(find(id), id, text.isEmpty() ? QByteArray() : encoded(version_, text));
}

void Id3v2Tag::setComment(const QString& text) {
    const Frame* old = nullptr;
    for (const Frame& frame : frames_)
        if (frame.id == "COMM" && frame.readable && frame.data.size() >= 4 &&
            decoded(frame.data[0], frame.data.sliced(4)).section(QChar(0), 0, 0).isEmpty()) {
            old = &frame;
            break;
        }
    if (text.isEmpty()) {
        replace(old, "COMM", {});
        return;
    }
    const QByteArray textBytes = encoded(version_, text);
    const char encoding = textBytes[0];
    const QByteArray language = old ? old->data.sliced(1, 3) : QByteArray("XXX");
    // The text's encoding byte serves the whole frame and decides the description's form. Example
    // in Latin-1, for a new frame: 00 'X' 'X' 'X' 00 then the text bytes.
    replace(old, "COMM", encoding + language + emptyDescription(encoding) + textBytes.sliced(1));
}

QString Id3v2Tag::whyNotWritable() const {
    if (version_ != 3 && version_ != 4)
        return QStringLiteral("it is an ID3v2.%1 tag, which this program only reads").arg(version_);
    if (flags_ & Unsynchronised)
        return QStringLiteral("it is stored unsynchronised, which this program only reads");
    if (!complete_)
        return QStringLiteral("part of it cannot be read");
    return {};
}

QByteArray Id3v2Tag::render(qint64 bodySize) const {
    const char versionAndFlags[] = {char(version_), char(revision_), char(flags_)};
    QByteArray tag =
        "ID3" + QByteArray(versionAndFlags, 3) + syncSafeBytes(bodySize) + extendedHeader_;
    for (const Frame& frame : frames_)
        tag += frame.raw;
    // Zero bytes pad the body to `bodySize`, which must be at least the extended header plus the
    // frames.
    tag += QByteArray(Id3v2::HeaderSize + bodySize - tag.size(), '\0');
    if (version_ == 4 && (flags_ & Footer))
        tag += "3DI" + tag.sliced(3, Id3v2::HeaderSize - 3);
    return tag;
}

void Id3v2Tag::write(const QString& path) const {
    const QString failed =
        QStringLiteral("The ID3v2 tag cannot be written to the file \"%1\": ").arg(path);
    const qint64 content =
        std::accumulate(frames_.begin(), frames_.end(), extendedHeader_.size(),
                        [](qint64 sum, const Frame& frame) { return sum + frame.raw.size(); });
    const bool footer = version_ == 4 && (flags_ & Footer);
    // room is the old body's size. Example: an old 4096-byte tag without footer gives 4086; 3000
    // bytes of content are written in place with 1086 bytes of padding, and the audio is not
    // touched.
    const qint64 room = originalSize_ - Id3v2::HeaderSize - (footer ? FooterSize : 0);
    // A tag with a footer has no padding, so it must fit exactly.
    if (content == room || (content < room && !footer)) {
        const QByteArray tag = render(room);
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || file.write(tag) != tag.size() || !file.flush())
            throw ComponentError(failed + file.errorString());
        return;
    }
    // The audio moves back to make room; the file is replaced only when whole.
    QFile in(path);
    // QSaveFile writes a separate file until commit(), so `in` still reads the original at the
    // same path.
    QSaveFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(originalSize_))
        throw ComponentError(failed + in.errorString());
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(render(footer ? content : content + NewPadding)) < 0)
        throw ComponentError(failed + out.errorString());
    while (!in.atEnd()) {
        // Copied in 1 MiB chunks; an empty read before the end is a failure, not the end.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            throw ComponentError(failed + in.errorString());
        if (out.write(chunk) != chunk.size())
            throw ComponentError(failed + out.errorString());
    }
    if (!out.commit())
        throw ComponentError(failed + out.errorString());
}
