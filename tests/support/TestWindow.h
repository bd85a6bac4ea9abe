#pragma once

#include "gui/app/FileDialog.h"
#include "gui/app/Form1.h"
#include "gui/app/MessageService.h"
#include "gui/app/UrlOpener.h"

#include <QList>
#include <QQueue>
#include <memory>
#include <optional>

// File dialogs answered from a script: each choose() takes the next answer
// (a path, or std::nullopt for a cancel). An empty script means cancel.
class ScriptedFileChooser : public FileChooser {
  public:
    struct Call {
        FileDialogKind kind;
        QString filter;
        QString start;
    };
    void answer(const std::optional<QString>& path) { answers.enqueue(path); }
    std::optional<QString> choose(FileDialogKind kind, const QString& filter,
                                  const QString& start) override;

    QQueue<std::optional<QString>> answers;
    QList<Call> calls;
};

// Message boxes recorded instead of shown.
class RecordingMessages : public MessageService {
  public:
    struct Message {
        QString title;
        QString text;
        MessageIcon icon;
    };
    void show(const QString& title, const QString& text, MessageIcon icon) override {
        shown.append({title, text, icon});
    }
    QList<Message> shown;
};

// Addresses recorded instead of opened in a browser.
class RecordingUrlOpener : public UrlOpener {
  public:
    void open(const QUrl& address) override { opened.append(address); }
    QList<QUrl> opened;
};

// The real window with scripted dialogs, recorded message boxes and a
// recording browser.
// Adjust `services` before calling build() to replace further components.
struct TestWindow {
    TestWindow();
    Form1& build(Form1::Build build = Form1::Build::AtOnce);

    Services services;
    ScriptedFileChooser* chooser; // owned by the window once built
    RecordingMessages* messages;  // owned by the window once built
    RecordingUrlOpener* browser;  // owned by the window once built
    std::unique_ptr<Form1> window;

    template <class T> T* control(const QString& name) {
        return window->context().control<T>(name);
    }
};
