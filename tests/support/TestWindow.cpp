/*
 * Builds the test harness around the real window. Scripted and recording services replace the real
 * ones, and build() hands them to the window.
 */
#include "support/TestWindow.h"

std::optional<QString> ScriptedFileChooser::choose(FileDialogKind kind, const QString& filter,
                                                   const QString& start) {
    calls.append({kind, filter, start});
    // Each call is recorded, and once the script runs out every further call cancels.
    return answers.isEmpty() ? std::nullopt : answers.dequeue();
}

TestWindow::TestWindow() {
    auto scripted = std::make_unique<ScriptedFileChooser>();
    auto recording = std::make_unique<RecordingMessages>();
    auto opener = std::make_unique<RecordingUrlOpener>();
    // Raw pointers are taken before the move, so tests still reach the services once the window
    // owns them.
    chooser = scripted.get();
    messages = recording.get();
    browser = opener.get();
    services.fileChooser = std::move(scripted);
    services.messages = std::move(recording);
    services.urlOpener = std::move(opener);
}

Form1& TestWindow::build(Form1::Build build) {
    window = std::make_unique<Form1>(std::move(services), build);
    return *window;
}
