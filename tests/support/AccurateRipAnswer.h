#pragma once

#include "core/cd/DiscIdentity.h"

#include <QByteArray>
#include <QList>

// One pressing of an AccurateRip database answer, written byte by byte as
// the database sends it: the disc's header, then per track its confidence,
// its sum and a sum for offset finding (here always 0).
struct AccurateRipEntry {
    int confidence;
    quint32 sum;
};
QByteArray accurateRipPressing(const DiscIdentity& disc, const QList<AccurateRipEntry>& tracks);
