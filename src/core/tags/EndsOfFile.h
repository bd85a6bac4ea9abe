#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A file opened for reading anywhere, whose start and end arrive in one read
// each: an MP3's tags and first frames sit there, so reading its details takes
// two system calls where a buffered file takes one per seek. Other places are
// read as asked. The size is the one given, from a look just before opening.
class EndsOfFile : public QIODevice {
  public:
    EndsOfFile(const QString& path, qint64 size);
    ~EndsOfFile() override;

    // False with errorString() set when the file cannot be opened.
    bool openForReading();

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }
    void close() override;

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    qint64 fromFile(char* data, qint64 count, qint64 at);

    QString path_;
    qint64 size_;
    int descriptor_ = -1;
    QByteArray head_, tail_;
    qint64 tailAt_ = 0;
};
