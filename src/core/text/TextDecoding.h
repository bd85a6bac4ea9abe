#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text files from outside (playlists, the catalogue) come as UTF-8 or in the
// Windows code page of the machine that wrote them. A byte-order mark decides
// (UTF-8, UTF-16LE, UTF-16BE; the mark dropped); otherwise, and after a UTF-8
// mark, the text is UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString decodeText(QByteArrayView bytes);

// The same text as UTF-8 bytes: `bytes` themselves when they are UTF-8.
QByteArray utf8Text(QByteArray bytes);
