/*
 * Decodes a gzip or zlib body with zlib's inflate, handing the output on in pieces of bounded
 * size. forCoding picks the format from a Content-Encoding value, and the constructor sets the
 * window bits to match. Each decode call feeds one chunk of input to inflate and passes every
 * non-empty piece to the sink. The sink can stop the work early. ended_ carries over between
 * calls, so that a further gzip member can restart the stream.
 */
#include "core/net/ContentDecoder.h"

#include "core/ComponentError.h"

#include <QString>
#include <zlib.h>

namespace {
constexpr int MaxWindowBits = 15;
// 15 + 16 = 31 window bits make inflate expect a gzip header and trailer, while 15 alone expects a
// zlib header.
constexpr int GzipHeader = 16; // added to the window bits: expect a gzip header

[[noreturn]] void corrupt() {
    throw ComponentError(QStringLiteral("The server's compressed data is damaged."));
}
} // namespace

std::unique_ptr<ContentDecoder> ContentDecoder::forCoding(QByteArrayView coding,
                                                          qsizetype pieceSize) {
    // Trimmed and lowercased first, so " GZip " selects gzip.
    const QByteArray name = coding.trimmed().toByteArray().toLower();
    if (name.isEmpty() || name == "identity")
        return nullptr;
    if (name == "gzip" || name == "x-gzip")
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(Format::Gzip, pieceSize));
    if (name == "deflate")
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(Format::Zlib, pieceSize));
    throw ComponentError(QStringLiteral("The server sent the file in the coding \"%1\", which "
                                        "this program cannot read.")
                             .arg(QString::fromLatin1(coding.trimmed())));
}

ContentDecoder::ContentDecoder(Format format, qsizetype pieceSize)
    : format_(format), pieceSize_(pieceSize), stream_(std::make_unique<z_stream_s>()) {
    const int bits = format == Format::Gzip ? MaxWindowBits + GzipHeader : MaxWindowBits;
    if (inflateInit2(stream_.get(), bits) != Z_OK)
        throw ComponentError(QStringLiteral("There is not enough memory to decompress the file."));
}

ContentDecoder::~ContentDecoder() {
    inflateEnd(stream_.get());
}

void ContentDecoder::decode(QByteArrayView data, const Sink& sink) {
    z_stream& z = *stream_;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    // Zlib may take in all the input and still hold output back; it is done
    // only when the output buffer is no longer filled.
    do {
        // Input left after a finished stream counts as damage unless it can start a new gzip
        // member.
        if (ended_ && z.avail_in > 0) {
            // Another gzip member follows; anything after a zlib stream is not ours.
            if (format_ != Format::Gzip || inflateReset(&z) != Z_OK)
                corrupt();
            ended_ = false;
        }
        QByteArray piece(pieceSize_, Qt::Uninitialized);
        z.next_out = reinterpret_cast<Bytef*>(piece.data());
        z.avail_out = uInt(piece.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR only means inflate could make no progress (for example, with no input left),
        // so it is not taken as damage.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            corrupt();
        ended_ = result == Z_STREAM_END;
        // Keeps what inflate wrote: with a piece of 16384 bytes and 1000 left in avail_out, the
        // piece shrinks to 15384.
        piece.truncate(piece.size() - qsizetype(z.avail_out));
        // A piece that was filled completely may mean more output is held back, so the loop runs
        // again even after all input is taken.
        if (!piece.isEmpty() && !sink(piece))
            return;
    } while (z.avail_in > 0 || z.avail_out == 0);
}
