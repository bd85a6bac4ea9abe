/*
 * Binds the generic conversion panel to the MP3 encoder through the encoder panel's control and
 * dialog names. The overrides pass the files and the start on to the encoder, and its progress and
 * failure signals feed the base panel. With no completion note of its own, the finished message is
 * the bare done text.
 */
#include "gui/panels/convert/EncoderPanel.h"

EncoderPanel::EncoderPanel(PanelContext& context, Mp3Enc& encoder)
    : ConversionPanel(context, {.sourceBox = QStringLiteral("Text19"),
                                .sourceBrowse = QStringLiteral("FlatBttn22"),
                                .sourceDialog = QStringLiteral("wav"),
                                .targetBox = QStringLiteral("Text20"),
                                .targetBrowse = QStringLiteral("FlatBttn21"),
                                .targetDialog = QStringLiteral("mp31"),
                                .convertButton = QStringLiteral("FlatBttn23"),
                                .progressBar = QStringLiteral("ProgressBar4"),
                                .doneTitle = QStringLiteral("Encode Completed"),
                                .doneText = QStringLiteral("MP3 Ecnoding successfully completed")}),
      encoder_(encoder) {
    // Position is measured against the encoder's frame count, which is read afresh at each report.
    connect(&encoder, &Mp3Enc::encodeProgress, this,
            [this](int position) { showProgress(position, encoder_.frameCount()); });
    connect(&encoder, &Mp3Enc::failed, this, &EncoderPanel::showFailure);
}

void EncoderPanel::setFiles(const QString& source, const QString& target) {
    encoder_.setFiles(source, target);
}

void EncoderPanel::start() {
    encoder_.startEncoding();
}
