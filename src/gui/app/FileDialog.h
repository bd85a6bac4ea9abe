#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

enum class FileDialogKind { Open, Save };

// The person's answer to a file dialog: a path, or nothing on cancel.
// Real on QFileDialog; tests script the answers.
class FileChooser {
  public:
    virtual ~FileChooser() = default;
    // `filter` is a description and a pattern joined by "|", e.g. "MP3 Files|*.mp3";
    // `start` is the name the dialog chose last (empty the first time).
    virtual std::optional<QString> choose(FileDialogKind kind, const QString& filter,
                                          const QString& start) = 0;
};

class QtFileChooser : public FileChooser {
  public:
    std::optional<QString> choose(FileDialogKind kind, const QString& filter,
                                  const QString& start) override;
    // "MP3 Files |*mp3" -> "MP3 Files  (*mp3)"
    static QString nameFilter(const QString& filter);
};

// One dialog instance: its own kind, filter and last chosen file name, which a
// cancel leaves unchanged (empty until something was ever chosen) and which
// the next showing starts from.
class FileDialog {
  public:
    FileDialog(FileChooser& chooser, FileDialogKind kind, QString filter);

    // Shows the dialog modally and returns the chosen file name, or nothing
    // when the person cancelled: a cancel is never taken as a choice.
    std::optional<QString> show();
    // The same, starting from `start` instead of the name chosen last.
    std::optional<QString> show(const QString& start);
    const QString& fileName() const { return fileName_; }
    FileDialogKind kind() const { return kind_; }
    const QString& filter() const { return filter_; }

  private:
    FileChooser& chooser_;
    FileDialogKind kind_;
    QString filter_;
    QString fileName_;
};

// Every dialog instance of the window, by its name ("c", "DM", "dldir", ...).
class FileDialogs {
  public:
    explicit FileDialogs(FileChooser& chooser);
    FileDialog& operator[](const QString& name); // throws std::out_of_range for an unknown name
    QStringList names() const;

  private:
    QHash<QString, std::shared_ptr<FileDialog>> dialogs_;
};
