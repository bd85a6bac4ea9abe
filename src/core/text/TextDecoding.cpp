#include "core/text/TextDecoding.h"

#include <QStringDecoder>

QString decodeText(QByteArrayView bytes) {
    return QString::fromUtf8(utf8Text(bytes.toByteArray()));
}

QByteArray utf8Text(QByteArray bytes) {
    if (!bytes.isValidUtf8()) {
        const QString text = QStringDecoder("windows-1252")(bytes);
        return text.toUtf8();
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes;
}
