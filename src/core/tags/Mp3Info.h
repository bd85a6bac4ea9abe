#pragma once

#include <QList>
#include <QString>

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
    struct Tag {
        QString artist, album, title, comment;
        short year = 0;
        short genre = NoGenre;
        QString genreText; // an ID3v2 genre name outside the table
    };

    // Forgets the file and every value.
    void resetFile();
    // Reads the tag and header of `path`, which then receives writeTag(). The
    // path stays the current file even when reading fails, so that a later
    // writeTag() reports why that file cannot be written.
    void openFile(const QString& path);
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
    // be only what the ID3v1 tag made of the frame. No ID3v2 tag is ever added.
    // Returns the fields whose text the ID3v1 tag could not hold as given.
    QList<TextField> writeTag();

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

  private:
    struct Header {
        int bitRate = 0;
        int sampleFrequency = 0;
        short layer = 0;
        bool copyrighted = false;
        bool errorProtected = false;
        bool stereo = false;
        bool original = false;
    };

    QString path_;
    Tag tag_;
    Tag loaded_; // the values as the file holds them
    Header header_;
};
