#pragma once

#include "core/audio/Mp3Play.h"
#include "gui/panels/convert/ConversionPanel.h"

// The Dec panel: an MP3 file decoded into a WAV file.
class DecoderPanel : public ConversionPanel {
    Q_OBJECT
  public:
    DecoderPanel(PanelContext& context, Mp3Play& decoder);

  private:
    void setFiles(const QString& source, const QString& target) override;
    void start() override;
    QString completionNote() const override;

    Mp3Play& decoder_;
};
