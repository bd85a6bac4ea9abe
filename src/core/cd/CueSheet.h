#pragma once

#include <QString>
#include <QTemporaryDir>

// A CUE sheet as the tools that write them write it, made fit for libcdio.
// libcdio reads the samples from the BIN named after the sheet whatever its
// FILE line says, takes neither a byte-order mark nor lower-case keywords and
// refuses POSTGAP without saying why. So the sheet's own FILE line names the
// BIN (relative to the sheet's folder, or absolute), and libcdio is given a
// normalised copy in a folder of its own, beside a link to that BIN under the
// copy's name. A POSTGAP, silence that the BIN does not hold, is left out of
// the copy: the track is the sectors its file holds.
class CueSheet {
  public:
    // Throws a ComponentError that names the sheet or the file it names and
    // says why it cannot be read.
    explicit CueSheet(const QString& path);

    QString binPath() const { return bin_; }
    // MOTOROLA: the BIN holds big-endian samples.
    bool bigEndian() const { return bigEndian_; }
    // The copy for libcdio; it lives as long as this object.
    QString libcdioSheet() const { return copy_.filePath(QStringLiteral("image.cue")); }

  private:
    QByteArray normalise(const QByteArray& sheet);
    void takeFileLine(const QByteArray& rest);
    void writeCopy(const QByteArray& sheet) const;

    QString path_;
    QString bin_;
    bool bigEndian_ = false;
    QTemporaryDir copy_;
};
