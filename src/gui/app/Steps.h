#pragma once

#include "gui/app/MessageService.h"

#include <functional>

// A guarded step: when it fails it is skipped without a message.
template <class Step> void guarded(Step&& step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

// An unguarded handler: a failure ends it with a message box titled "ERROR"
// that gives the reason. Returns false when the handler failed.
bool reportingFailure(MessageService& messages, const std::function<void()>& handler,
                      MessageIcon icon = MessageIcon::Error);
