#pragma once

#include "gui/panels/convert/ConversionPanel.h"
#include "core/audio/Mp3Enc.h"

// The en panel: a WAV file encoded into an MP3 file.
class EncoderPanel : public ConversionPanel {
    Q_OBJECT
  public:
    EncoderPanel(PanelContext& context, Mp3Enc& encoder);

  private:
    void setFiles(const QString& source, const QString& target) override;
    void start() override;

    Mp3Enc& encoder_;
};
