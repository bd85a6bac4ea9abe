#pragma once

#include "gui/app/PanelContext.h"
#include "core/tags/Mp3Info.h"
#include "gui/panels/single/DetailsView.h"
#include "gui/panels/single/TagEditorController.h"

#include <QList>
#include <QObject>
#include <optional>

class QDropEvent;
class QLineEdit;

// The MP3File panel: names the one file of the single editor by browsing,
// typing or dropping, and loads it into the component instance `Info`, the
// window caption, the tag editor (Basic) and the details view (Advanced).
class SingleFileController : public QObject {
    Q_OBJECT
  public:
    static constexpr auto Caption = "Quelta Pro 1.0a";

    explicit SingleFileController(PanelContext& context);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void browse();
    void load();
    std::optional<QString> droppedFile(const QWidget* target, const QDropEvent& event) const;
    void dropFile(const QString& path);
    void stripPath(const QString& path);

    PanelContext& context_;
    QLineEdit* path_;
    Mp3Info info_;
    TagEditorController editor_;
    DetailsView details_;
    QList<const QWidget*> dropTargets_;
};
