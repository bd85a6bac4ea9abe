/*
 * Binds the generic conversion panel to the MP3 decoder through the decoder panel's control and
 * dialog names. The overrides pass the files, the start and the completion note on to the decoder.
 * Its progress and failure signals feed the base panel's bar and error message.
 */
#include "gui/panels/convert/DecoderPanel.h"

DecoderPanel::DecoderPanel(PanelContext& context, Mp3Play& decoder)
    : ConversionPanel(context, {.sourceBox = QStringLiteral("Text13"),
                                .sourceBrowse = QStringLiteral("FlatBttn11"),
                                .sourceDialog = QStringLiteral("DM"),
                                .targetBox = QStringLiteral("Text14"),
                                .targetBrowse = QStringLiteral("FlatBttn12"),
                                .targetDialog = QStringLiteral("DW"),
                                .convertButton = QStringLiteral("FlatBttn10"),
                                .progressBar = QStringLiteral("ProgressBar1"),
                                .doneTitle = QStringLiteral("Decode Completed"),
                                .doneText = QStringLiteral("MP3 decoding successfully completed")}),
      decoder_(decoder) {
    // The total is asked of the decoder at each report rather than taken once, so every report is
    // measured against the decoder's current value.
    connect(&decoder, &Mp3Play::decodeProgress, this,
            [this](int position) { showProgress(position, decoder_.progressTotal()); });
    connect(&decoder, &Mp3Play::failed, this, &DecoderPanel::showFailure);
}

void DecoderPanel::setFiles(const QString& source, const QString& target) {
    decoder_.setFiles(source, target);
}

void DecoderPanel::start() {
    decoder_.startDecoding();
}

// A non-empty note becomes the second line of the completion message.
QString DecoderPanel::completionNote() const {
    return decoder_.completionNote();
}
