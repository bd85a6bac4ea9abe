#include "gui/panels/single/SingleFileController.h"

#include "core/text/DroppedFiles.h"
#include "gui/app/Controls.h"
#include "gui/app/Steps.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <algorithm>
#include <optional>

SingleFileController::SingleFileController(PanelContext& context)
    : context_(context), path_(context.control<QLineEdit>(QStringLiteral("Text1"))),
      editor_(context, info_), details_(context, info_) {
    connect(context.control<FlatButton>(QStringLiteral("FlatBttn1")), &QPushButton::clicked, this,
            &SingleFileController::browse);
    connect(context.control<FlatButton>(QStringLiteral("Command1")), &QPushButton::clicked, this,
            &SingleFileController::load);
    for (const char* name : {"MP3File", "Image2", "Label5", "Label6", "Label7", "Text1"}) {
        QWidget* target = context.control<QWidget>(QString::fromLatin1(name));
        target->setAcceptDrops(true);
        target->installEventFilter(this);
        dropTargets_.append(target);
    }
}

void SingleFileController::browse() {
    const auto path = context_.dialogs[QStringLiteral("c")].show();
    if (!path)
        return;
    info_.resetFile();
    path_->setText(*path);
}

// Every step may fail without a message; the panels then show what the
// component holds, which is nothing for a file it could not read.
void SingleFileController::load() {
    const QString path = path_->text();
    guarded([&] { info_.openFile(path); });
    if (path.isEmpty()) {
        context_.window.setWindowTitle(QString::fromLatin1(Caption));
        editor_.setSaveEnabled(false);
        editor_.clearTexts();
    } else {
        stripPath(path);
        editor_.show();
        details_.showNumbers();
        editor_.setSaveEnabled(true);
    }
    details_.showFlags();
}

// Drops are the panel's own: only files count, and dragged text is ignored,
// by the path box too. The drop is handled after the window system's drop
// has ended, so that a message box does not hold up the program it came from.
bool SingleFileController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const std::optional<QString> path = droppedFile(static_cast<QWidget*>(watched), *drop);
    if (!path) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(
            this, [this, file = *path] { dropFile(file); }, Qt::QueuedConnection);
    return true;
}

// The first file dropped onto `target`. A drag the panel's buttons ignore
// reaches the panel beneath them, but they are no drop targets.
std::optional<QString> SingleFileController::droppedFile(const QWidget* target,
                                                         const QDropEvent& event) const {
    const QWidget* under = target->childAt(event.position().toPoint());
    if (under && !dropTargets_.contains(under))
        return std::nullopt;
    const QStringList files = droppedFiles(*event.mimeData());
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

void SingleFileController::dropFile(const QString& path) {
    if (!path.endsWith(QLatin1String(".mp3"))) {
        context_.messages.show(
            QStringLiteral("Invalid Format"),
            QStringLiteral("This file is not an MP3 file so, Quelta Pro can not process it"),
            MessageIcon::Warning);
        return;
    }
    path_->setText(path);
    load();
}

// The caption names the file without its last four characters. A path
// without a separator, or a name shorter than that, leaves the caption as it is.
void SingleFileController::stripPath(const QString& path) {
    const qsizetype separator =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(separator + 1);
    if (separator < 0 || name.size() < 4)
        return;
    context_.window.setWindowTitle(QString::fromLatin1(Caption) + QStringLiteral("  -  ") +
                                   name.chopped(4));
}
