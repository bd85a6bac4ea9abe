/*
 * Fills seven labels, looked up through the panel context, with values read from a shared Mp3Info
 * reference. Each label's text is a fixed caption followed by the value. The constructor only
 * finds the labels and keeps the reference, so showNumbers and showFlags show whatever the
 * component holds when they are called, and neither changes it.
 */
#include "gui/panels/single/DetailsView.h"

#include "core/tags/Mp3Info.h"

#include <QLabel>

namespace {
// Writes the caption followed by Yes or No. The prefix is read as Latin-1, so it must keep to that
// range.
void showFlag(QLabel* line, const char* prefix, bool flag) {
    line->setText(QString::fromLatin1(prefix) +
                  (flag ? QStringLiteral("Yes") : QStringLiteral("No")));
}
} // namespace

DetailsView::DetailsView(const PanelContext& context, const Mp3Info& info)
    : info_(info), copyrighted_(context.control<QLabel>(QStringLiteral("Label16"))),
      bitRate_(context.control<QLabel>(QStringLiteral("Label17"))),
      errorProtected_(context.control<QLabel>(QStringLiteral("Label18"))),
      layer_(context.control<QLabel>(QStringLiteral("Label19"))),
      sampleFrequency_(context.control<QLabel>(QStringLiteral("Label20"))),
      stereo_(context.control<QLabel>(QStringLiteral("Label21"))),
      original_(context.control<QLabel>(QStringLiteral("Label22"))) {}

void DetailsView::showNumbers() const {
    bitRate_->setText(QStringLiteral("BitRate:   ") + QString::number(info_.bitRate()));
    layer_->setText(QStringLiteral("Layer:   MPEG ") + QString::number(info_.layer()));
    sampleFrequency_->setText(QStringLiteral("Sample Frequency:   ") +
                              QString::number(info_.sampleFrequency()));
}

void DetailsView::showFlags() const {
    showFlag(copyrighted_, "Copyrighted:   ", info_.copyrighted());
    showFlag(errorProtected_, "Error Protected:   ", info_.errorProtected());
    showFlag(stereo_, "Stereo:   ", info_.stereo());
    showFlag(original_, "Original:   ", info_.original());
}
