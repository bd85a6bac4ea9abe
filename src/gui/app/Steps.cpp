/*
 * Runs a handler and turns a thrown ComponentError (with its reason) or standard exception (with
 * its what() text) into an ERROR box; returns whether the handler finished.
 */
#include "gui/app/Steps.h"

#include "core/ComponentError.h"

bool reportingFailure(MessageService& messages, const std::function<void()>& handler,
                      MessageIcon icon) {
    try {
        handler();
        return true;
    } catch (const ComponentError& error) {
        messages.show(QStringLiteral("ERROR"), error.reason(), icon);
    } catch (const std::exception& error) {
        messages.show(QStringLiteral("ERROR"), QString::fromLocal8Bit(error.what()), icon);
    }
    return false;
}
