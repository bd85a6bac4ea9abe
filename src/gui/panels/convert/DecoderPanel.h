#pragma once

#include "gui/panels/convert/ConversionPanel.h"
#include "core/audio/Mp3Play.h"

// The Dec panel: an MP3 file decoded into a WAV file.
class DecoderPanel : public ConversionPanel {
    Q_OBJECT
  public:
    DecoderPanel(PanelContext& context, Mp3Play& decoder);

  private:
    void setFiles(const QString& source, const QString& target) override;
    void start() override;

    Mp3Play& decoder_;
};
