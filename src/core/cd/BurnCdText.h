#pragma once

#include "core/cd/CdText.h"

#include <QByteArray>

namespace burn {
struct burn_session;
}

// CD-TEXT as libburn writes it into the lead-in of a disc-at-once session:
// language block 0, English, ISO-8859-1 (a character outside it becomes
// "?"), the disc's and every track's TITLE and PERFORMER.

// Attaches `text` to `session` and to its tracks, which it names in order.
// Throws a ComponentError when libburn cannot make CD-TEXT of it (more text
// than a lead-in holds).
void attachCdText(burn::burn_session* session, const CdText& text);

// The CD-TEXT packs (18 bytes each) that libburn makes of `text` for a
// session of its tracks: what a disc-at-once write puts into the lead-in.
QByteArray cdTextPacks(const CdText& text);
