#pragma once

#include "core/RegularFile.h"
#include "core/tags/MpegAudio.h"

#include <QList>
#include <QString>
#include <optional>

// MP3 information: the MPEG audio header of one file's first audio frame and its
// tag, read by openFile() and written back by writeTag(). The tag shown is the
// ID3v1 tag; a file without one shows its ID3v2 tag instead. Failures throw
// ComponentError with a reason naming the file.
//
// Values read when no file is open (after resetFile(), or after an openFile()
// that failed) or when the file has neither tag: empty texts, year 0, genre
// 255 ("no genre", whose name is empty), and for the header 0 and "No".
// ID3v1 texts are returned without the zero bytes that pad the tag's fixed
// fields and without blanks at either end.
class Mp3Info {
  public:
    static constexpr short NoGenre = 255;
    enum class TextField { Artist, Album, Title, Comment };
    enum class Field { Artist, Album, Title, Year, Comment, Genre };
    struct Tag {
        QString artist, album, title, comment;
        short year = 0;
        short genre = NoGenre;
        QString genreText; // an ID3v2 genre name outside the table

        bool operator==(const Tag&) const = default;
    };

    // Forgets the file and every value.
    void resetFile();
    // Reads the tag and header of `path`, which then receives writeTag(). The
    // path stays the current file even when reading fails, so that a later
    // writeTag() reports why that file cannot be written.
    void openFile(const QString& path);
    // The same for a path just looked at.
    void openFile(const QString& path, const FileStatus& status);
    const QString& path() const { return path_; }

    QString artist() const { return tag_.artist; }
    QString album() const { return tag_.album; }
    QString title() const { return tag_.title; }
    QString comment() const { return tag_.comment; }
    void setArtist(const QString& text) { tag_.artist = text; }
    void setAlbum(const QString& text) { tag_.album = text; }
    void setTitle(const QString& text) { tag_.title = text; }
    void setComment(const QString& text) { tag_.comment = text; }

    short year() const { return tag_.year; }
    // `text` must be a year: decimal digits only, 0 to 9999.
    void setYear(const QString& text);
    // The year `text` gives, when it is one.
    static std::optional<short> yearOf(const QString& text);

    short genre() const { return tag_.genre; }
    void setGenre(short number);           // 0 to 255
    void setGenre(const QString& decimal); // the same as decimal text
    // The table's name for `number`; for "no genre" on a file whose ID3v2
    // genre is a name the table does not know, that name.
    QString genreName(short number) const;

    // Writes the ID3v1 tag into the current file, read afresh; every other
    // byte outside the last 128 stays as it was, and so does a track number
    // already in the tag. Text outside Latin-1 is written as "?", and each
    // field is cut to the length the tag holds (30 characters; 28 for the
    // comment of a tag with a track number). A tag with every value empty is
    // removed instead.
    // When the file has an ID3v2 tag, a value that differs from the one read
    // by openFile() (or written by the last writeTag()) goes into it too, in
    // full, replacing only its frames: the year every year frame the tag has.
    // A value left as it was read leaves its frame byte for byte, since it may
    // be only what the ID3v1 tag made of the frame.
    // `intoId3v2` names fields that go into the ID3v2 tag whatever their
    // value (a user who names a field wants it in both tags), and `addId3v2`
    // adds an ID3v2.4 tag holding them to a file that has none; without it no
    // ID3v2 tag is ever added.
    // Returns the fields whose text the ID3v1 tag could not hold as given.
    QList<TextField> writeTag(const QList<Field>& intoId3v2 = {}, bool addId3v2 = false);

    // The fields whose values differ between `a` and `b`.
    static QList<Field> differences(const Tag& a, const Tag& b);

    // The two tags as the file held them at openFile(), each on its own;
    // nothing for a tag the file does not have.
    const std::optional<Tag>& id3v1Tag() const { return id3v1_; }
    const std::optional<Tag>& id3v2Tag() const { return id3v2_; }
    int id3v2Version() const { return id3v2Version_; } // 2 to 4; 0 without one

    // Writes `values` as the ID3v1 tag of the current file and nothing else,
    // as writeTag() writes it.
    QList<TextField> writeId3v1(const Tag& values);
    // Puts `fields` of `values` into the ID3v2 tag of the current file, each
    // into its frames, and leaves every other frame as it is; a file without
    // an ID3v2 tag gets an ID3v2.4 tag. A genre with text and "no genre" for
    // its number is written as that text.
    void writeId3v2(const Tag& values, const QList<Field>& fields);
    // Removes the ID3v1 tag, the ID3v2 tag, or both, from the current file;
    // the audio stays byte for byte.
    void removeTags(bool id3v1, bool id3v2);

    // The header values of the first audio frame (not of an encoder's
    // information frame); for a VBR file (one with a Xing or VBRI header) the
    // average bit rate, for free format the one its frame length gives.
    int bitRate() const { return header_.bitRate; }                 // kbit/s
    int sampleFrequency() const { return header_.sampleFrequency; } // Hz
    short layer() const { return header_.layer; }                   // 1 to 3
    bool copyrighted() const { return header_.copyrighted; }
    bool errorProtected() const { return header_.errorProtected; }
    bool stereo() const { return header_.stereo; } // any mode but single channel
    bool original() const { return header_.original; }
    bool privateBit() const { return header_.privateBit; }
    MpegAudio::Mode mode() const { return header_.mode; }
    bool vbr() const { return header_.vbr; } // with a Xing or VBRI header
    double seconds() const { return header_.seconds; }

  private:
    struct Header {
        int bitRate = 0;
        int sampleFrequency = 0;
        short layer = 0;
        bool copyrighted = false;
        bool errorProtected = false;
        bool stereo = false;
        bool original = false;
        bool privateBit = false;
        MpegAudio::Mode mode = MpegAudio::Mode::Stereo;
        bool vbr = false;
        double seconds = 0;
    };

    void requireOpenMp3() const;
    void updateId3v2(const Tag& values, const QList<Field>& fields, bool add) const;

    QString path_;
    Tag tag_;
    Tag loaded_; // the values as the file holds them
    std::optional<Tag> id3v1_, id3v2_;
    int id3v2Version_ = 0;
    Header header_;
};
