#pragma once

#include "gui/app/PanelContext.h"

class Mp3Info;
class QLabel;

// The Advanced panel: seven read-only lines about the single file's MPEG
// audio header, filled by Load.
class DetailsView {
  public:
    DetailsView(const PanelContext& context, const Mp3Info& info);

    // Bit rate, layer and sample frequency.
    void showNumbers() const;
    // Copyrighted, error protected, stereo and original.
    void showFlags() const;

  private:
    const Mp3Info& info_;
    QLabel* copyrighted_;
    QLabel* bitRate_;
    QLabel* errorProtected_;
    QLabel* layer_;
    QLabel* sampleFrequency_;
    QLabel* stereo_;
    QLabel* original_;
};
