#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QIODevice;

namespace Id3v2 {
constexpr qint64 HeaderSize = 10;
// The size of the whole ID3v2 tag that `header` (a file's first 10 bytes)
// opens, footer included; 0 when they open no ID3v2 tag.
qint64 tagSize(const QByteArray& header);
} // namespace Id3v2

// The ID3v2 tag at the start of an MP3 file as its raw frames: text and
// comment frames are read and replaced, and every other frame, the extended
// header and the version are kept byte for byte. An ID3v2.2 tag is read with
// its frames under their ID3v2.3 names (TT2 as TIT2), but never rewritten.
class Id3v2Tag {
  public:
    // The tag at the start of `file`, or nothing when it has none.
    static std::optional<Id3v2Tag> read(QIODevice& file);
    // A new, empty ID3v2.4 tag for a file that has none; write() puts it in
    // front of the audio.
    static Id3v2Tag created();

    int version() const { return version_; } // 2, 3 or 4
    // The first value of the first text frame `id` ("TIT2"); empty without one.
    QString text(const char* id) const;
    // Whether a frame `id` is present.
    bool has(const char* id) const;
    // The text of the first comment frame without a description.
    QString comment() const;

    // Replaces the first frame `id` with one holding `text`, or adds it at the
    // end; empty text removes that frame.
    void setText(const char* id, const QString& text);
    // The same for the comment frame without a description; its language is kept.
    void setComment(const QString& text);

    // Why this tag cannot be rewritten (its form is one this class only
    // reads), or empty text when it can.
    QString whyNotWritable() const;
    // Writes the tag into `path`, whose tag it is: in the room of the old tag
    // when it fits, else by rewriting the file with the audio moved back.
    // Throws ComponentError with the reason on failure.
    void write(const QString& path) const;

  private:
    struct Frame {
        QByteArray id;
        QByteArray raw; // header included
        QByteArray data;
        bool readable = true; // not compressed or encrypted
    };

    qint64 readFrames(const QByteArray& body, qint64 at);
    const Frame* find(const char* id) const;
    QByteArray renderFrame(const char* id, const QByteArray& data) const;
    void replace(const Frame* old, const char* id, const QByteArray& data);
    QByteArray render(qint64 bodySize) const;

    int version_ = 0;
    quint8 revision_ = 0;
    quint8 flags_ = 0;
    qint64 originalSize_ = 0; // of the whole tag in the file
    bool complete_ = true;    // every byte is read: nothing would be lost in a rewrite
    QByteArray extendedHeader_;
    QList<Frame> frames_;
};
