#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The genre vocabulary of the tag editors: the 79 names the genre boxes offer, each
// with its ID3v1 genre number, and five second spellings the lookup accepts.
namespace Genres {

// The 79 names in the order the genre boxes list them.
const QStringList& boxNames();

// The number of the name or second name equal to `text` (exact: blanks
// count, and case too unless `cs` says otherwise); nothing when no entry
// matches. The genre boxes look up exactly; genre names read from a tag
// without regard to case.
std::optional<int> lookup(const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The genre number `text` gives where a user types a genre without a box to
// pick from: a number from 0 to 255, or a name of the table, a second name or
// a standard ID3v1 name, in any case. Nothing when it is none of these.
std::optional<int> number(const QString& text);

// The name a genre box shows for `number`: the table's own name, so that
// looking it up gives the number back; for a number outside the table the
// standard ID3v1 name (which the lookup does not accept), or empty text for
// "no genre" (255) and numbers without a name.
QString name(int number);

} // namespace Genres
