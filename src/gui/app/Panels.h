#pragma once

class QWidget;

// The controls of each panel, at rest: names, kinds, start texts and states.
namespace Panels {
void buildWelcome(QWidget* panel);
void buildMp3File(QWidget* panel);
void buildBasic(QWidget* panel);
void buildAdvanced(QWidget* panel);
void buildAbout(QWidget* panel);
void buildMulti(QWidget* panel);
void buildExport(QWidget* panel);
void buildPlay(QWidget* panel);
void buildDec(QWidget* panel);
void buildLinks(QWidget* panel);
void buildOmbri(QWidget* panel);
void buildRip(QWidget* panel);
void buildCr(QWidget* panel);
void buildEn(QWidget* panel);
} // namespace Panels
