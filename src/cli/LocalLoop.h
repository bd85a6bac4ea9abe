#pragma once

#include "cli/Interrupt.h"

#include <QEventLoop>
#include <stop_token>

// Runs `loop` until the work it waits for quits it, or until SIGINT or SIGTERM
// arrives; true when it was interrupted. An asynchronous component's reports
// reach this thread only while the loop runs.
inline bool runUntilQuitOrInterrupted(QEventLoop& loop) {
    const std::stop_callback stop(Interrupt::token(), [&loop] {
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    return Interrupt::requested();
}
