#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <memory>

struct z_stream_s;

// Undoes the content coding of a body that a server compressed although we
// asked for none: gzip (several members in a row included) or deflate (zlib
// format). The decoded bytes come out in pieces of at most `pieceSize`, so
// that a small compressed piece never becomes a large buffer.
class ContentDecoder {
  public:
    // Receives each decoded piece; returns false to stop decoding.
    using Sink = std::function<bool(const QByteArray&)>;

    // The decoder for a Content-Encoding value; nullptr for none or
    // "identity". Throws ComponentError for any other coding.
    static std::unique_ptr<ContentDecoder> forCoding(QByteArrayView coding, qsizetype pieceSize);
    ~ContentDecoder();

    // Throws ComponentError when `data` is not valid compressed data.
    void decode(QByteArrayView data, const Sink& sink);
    // True once the compressed data has ended; a body that ends before is cut.
    bool ended() const { return ended_; }

  private:
    enum class Format { Gzip, Zlib };
    ContentDecoder(Format format, qsizetype pieceSize);

    Format format_;
    qsizetype pieceSize_;
    std::unique_ptr<z_stream_s> stream_;
    bool ended_ = false;
};
