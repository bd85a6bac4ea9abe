#pragma once

#include "core/cd/ACDWRITE.h"
#include "gui/app/PanelContext.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The CR panel: finds the writer (while the writer looks for its drives in
// the background, the writer list and "WRITE TO CD" wait), collects WAV files by browsing or
// dropping, lets them be reordered and removed, and writes them with the chosen speed and options
// while the status frame follows the write.
class RecorderController : public QObject {
    Q_OBJECT
  public:
    static constexpr int MaxDroppedFiles = 100;

    // `endProgram` ends the program at once, when the writer cannot start.
    RecorderController(PanelContext& context, ACDWRITE& writer, std::function<void()> endProgram);

    // What navigation runs before it shows the panel (after emptying the
    // writer list): the preset value, then the writer search.
    void prepare();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void connectOptions();
    void connectWriter();
    void initWriter();
    void listWriters();
    void searchWriter();
    void takeWriter(int index, int type);
    void applyStartOptions();
    void chooseWriterManually();
    void manualSet();
    void browse();
    void dropFiles(const QStringList& paths);
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    void moveRow(int from, int to);
    void write();
    bool addTracks();
    void writeEnded();
    void showPlain(const QString& text);

    PanelContext& context_;
    ACDWRITE& writer_;
    std::function<void()> endProgram_;
    QListWidget* writers_;
    QListWidget* files_;
    QLineEdit* writerName_;
    QLineEdit* writerType_;
    QList<QCheckBox*> checks_;    // close disc, test mode, auto eject
    QList<QRadioButton*> speeds_; // x 1, x 2, x 4
    QLabel* trackLine_;
    QLabel* percentLine_;
    QLabel* fixatingLine_;
    QPushButton* writeButton_;
    int tracksWriting_ = 0;
};
