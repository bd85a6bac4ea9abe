/*
 * Moves a tag between an Mp3Info and six editor controls. show copies the component's fields into
 * the boxes, and edit builds a TagEdit from the boxes. save hands that edit to TagEdit::save, then
 * turns the fields it reports back into a warning that names the boxes by their labels' captions.
 * A text box still showing a value cut to its maximum length gives back the whole stored value, so
 * saving unchanged boxes never shortens a field.
 */
#include "gui/panels/single/TagBoxes.h"

#include "core/tags/Mp3Info.h"
#include "core/tags/TagEdit.h"
#include "gui/app/Steps.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// A box shows a value longer than it holds cut to its length; left as shown,
// it gives the whole value back rather than cutting it in the file.
QString fromBox(const QLineEdit* box, const QString& value) {
    // Take a box with maxLength 30 that shows the first 30 characters of a 40-character artist.
    // The comparison matches, so all 40 characters are kept. Any edit to the box makes its own
    // text win instead.
    return box->text() == value.left(box->maxLength()) ? value : box->text();
}

// The caption of the label above `box`, without its colon.
QString captionOf(const QLineEdit* box) {
    // Only labels among the box's parent's children are searched. With none naming the box as
    // buddy, the box's object name is used as the caption.
    for (const QLabel* label : box->parentWidget()->findChildren<QLabel*>())
        if (label->buddy() == box)
            return label->text().remove(QLatin1Char(':'));
    return box->objectName();
}

} // namespace

TagBoxes TagBoxes::find(const PanelContext& context, const QStringList& names) {
    return {context.control<QLineEdit>(names[0]), context.control<QLineEdit>(names[1]),
            context.control<QLineEdit>(names[2]), context.control<QLineEdit>(names[3]),
            context.control<QLineEdit>(names[4]), context.control<QComboBox>(names[5])};
}

void TagBoxes::show(const Mp3Info& info) const {
    genre->setCurrentText(info.genreName(info.genre()));
    artist->setText(info.artist());
    album->setText(info.album());
    title->setText(info.title());
    // The year goes through QString::number, so the box always shows digits, never an empty text.
    year->setText(QString::number(info.year()));
    comment->setText(info.comment());
}

TagEdit TagBoxes::edit(const Mp3Info& info, std::optional<int> genre) const {
    TagEdit edit;
    edit.artist = fromBox(artist, info.artist());
    edit.album = fromBox(album, info.album());
    edit.title = fromBox(title, info.title());
    // The year is taken as typed, without the length comparison the other four boxes get.
    edit.year = year->text();
    edit.comment = fromBox(comment, info.comment());
    if (genre)
        edit.genre = static_cast<short>(*genre);
    return edit;
}

void TagBoxes::save(Mp3Info& info, std::optional<int> genre, MessageService& messages) const {
    const TagEdit values = edit(info, genre);
    QList<Mp3Info::TextField> replaced;
    // The warning follows only when reportingFailure returns true and TagEdit::save named at least
    // one field.
    if (reportingFailure(
            messages, [&] { replaced = values.save(info); }, MessageIcon::Warning) &&
        !replaced.isEmpty())
        warnOfReplacedCharacters(info.path(), replaced, messages);
}

void TagBoxes::warnOfReplacedCharacters(const QString& path,
                                        const QList<Mp3Info::TextField>& fields,
                                        MessageService& messages) const {
    QStringList captions;
    for (const Mp3Info::TextField field : fields)
        captions.append(captionOf(boxOf(field)));
    messages.show(QStringLiteral("Warning"),
                  QStringLiteral("Some characters typed in these boxes cannot be stored in the "
                                 "ID3v1 tag of \"%1\" and were saved there as \"?\": %2.")
                      .arg(path, captions.join(QStringLiteral(", "))),
                  MessageIcon::Warning);
}

const QLineEdit* TagBoxes::boxOf(Mp3Info::TextField field) const {
    switch (field) {
    case Mp3Info::TextField::Artist:
        return artist;
    case Mp3Info::TextField::Album:
        return album;
    case Mp3Info::TextField::Title:
        return title;
    case Mp3Info::TextField::Comment:
        // Comment breaks out so that the return after the switch also covers any value outside the
        // four cases.
        break;
    }
    return comment;
}
