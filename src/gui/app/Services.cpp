/*
 * Fills in the Qt file chooser and message service; other members keep their defaults.
 */
#include "gui/app/Services.h"

Services Services::real() {
    Services services;
    services.fileChooser = std::make_unique<QtFileChooser>();
    services.messages = std::make_unique<QtMessageService>();
    return services;
}
