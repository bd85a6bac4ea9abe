#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// Our own pictures, compiled in as raw pixels at the exact sizes shown.
namespace Artwork {
QImage splash();                         // 400 x 450
QPixmap background();                    // 294 x 289, the Welcome panel's picture
QPixmap panelIcon(const QString& panel); // 33 x 33, by panel name: "Welcome", "MP3File", ...
QPixmap navigationImage(int number);     // 20 x 20, numbers 1 to 15
QPixmap folder();                        // the picture buttons' folder, 16 x 16
QIcon windowIcon();                      // 16 x 16 and 32 x 32
QCursor windowCursor();                  // 32 x 32, hot spot (6, 7)
} // namespace Artwork
