#include "gui/panels/single/TagBoxes.h"

#include "core/tags/Mp3Info.h"
#include "gui/app/Steps.h"

#include <QComboBox>
#include <QLineEdit>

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
    year->setText(QString::number(info.year()));
    comment->setText(info.comment());
}

void TagBoxes::writeTexts(Mp3Info& info) const {
    info.setArtist(artist->text());
    info.setAlbum(album->text());
    info.setTitle(title->text());
    guarded([&] { info.setYear(year->text()); });
    info.setComment(comment->text());
}

void TagBoxes::save(Mp3Info& info, std::optional<int> genre, MessageService& messages) const {
    writeTexts(info);
    if (genre)
        info.setGenre(static_cast<short>(*genre));
    reportingFailure(
        messages, [&] { info.writeTag(); }, MessageIcon::Warning);
}
