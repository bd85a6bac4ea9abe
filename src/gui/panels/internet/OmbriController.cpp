#include "gui/panels/internet/OmbriController.h"

#include "core/ComponentError.h"
#include "core/net/Catalogue.h"
#include "gui/app/Controls.h"
#include "gui/app/Steps.h"
#include "gui/panels/internet/TreeNodes.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <optional>

namespace {

using TreeNodes::Relationship;

constexpr int BarSteps = 1000;

} // namespace

OmbriController::OmbriController(PanelContext& context, QString catalogueAddress)
    : context_(context), catalogueAddress_(std::move(catalogueAddress)),
      localCopy_(Catalogue::localCopyPath()),
      retrieve_(context.control<QPushButton>(QStringLiteral("FlatBttn13"))),
      tree_(context.control<QTreeWidget>(QStringLiteral("Ombri1"))),
      bar_(context.control<FloatProgressBar>(QStringLiteral("dl"))),
      byteCount_(context.control<QLabel>(QStringLiteral("Label47"))) {
    connect(retrieve_, &QPushButton::clicked, this, &OmbriController::ombriDL);
    connect(&inet_, &Inet::fetched, this, &OmbriController::storeAndShow);
    connect(&inet_, &Inet::failed, this, [this](const QString& reason) {
        showError(QStringLiteral("The MP3 list could not be retrieved from %1.\n%2")
                      .arg(catalogueAddress_, reason));
        retrieve_->setEnabled(true);
    });
    TreeNodes::onClick(*tree_, this, [this] { treeClick(); });
    connect(&dl_, &FSProgDL::downloadProgress, this, &OmbriController::showProgress);
    connect(&dl_, &FSProgDL::downloadFailed, this, &OmbriController::downloadFailed);
}

// The button stays disabled until the fetch has ended; the tree and the local
// copy change only when a whole catalogue has arrived.
void OmbriController::ombriDL() {
    retrieve_->setEnabled(false);
    if (!reportingFailure(context_.messages, [this] { inet_.fetchUrl(catalogueAddress_); }))
        retrieve_->setEnabled(true);
}

void OmbriController::storeAndShow(const QByteArray& catalogue) {
    reportingFailure(context_.messages, [&] {
        Catalogue::store(catalogue, localCopy_);
        showCatalogue();
    });
    retrieve_->setEnabled(true);
}

// The 27 nodes, whatever the copy holds: a missing name gives an empty caption.
void OmbriController::showCatalogue() {
    const QList<CatalogueEntry> entries = Catalogue::readEntries(localCopy_);
    tree_->clear();
    QString previous;
    for (const CatalogueEntry& entry : entries) {
        if (entry.number == 1) {
            TreeNodes::add(*tree_, {}, Relationship::Last, entry.section,
                           entry.section == u"Latest" ? QStringLiteral("Latest MP3s")
                                                      : QStringLiteral("Our Picks"));
            TreeNodes::add(*tree_, entry.section, Relationship::Child, entry.key, entry.name);
        } else {
            TreeNodes::add(*tree_, previous, Relationship::Next, entry.key, entry.name);
        }
        previous = entry.key;
    }
}

// A cancelled dialog starts nothing; a running download goes on until a new
// one has been accepted.
void OmbriController::treeClick() {
    const QString key = TreeNodes::selectedKey(*tree_);
    if (key.isEmpty() || key == u"Latest" || key == u"picks")
        return;
    bar_->setVisible(true);
    reportingFailure(context_.messages, [&] {
        CatalogueEntry entry;
        for (const CatalogueEntry& each : Catalogue::readEntries(localCopy_))
            if (each.key == key)
                entry = each;
        entry.name = TreeNodes::find(*tree_, key)->text(0);
        FileDialog& dialog = context_.dialogs[QStringLiteral("dldir")];
        const std::optional<QString> target = dialog.show(offeredName(dialog, entry));
        if (!target)
            return;
        if (entry.address.trimmed().isEmpty())
            throw ComponentError(
                QStringLiteral("The MP3 list gives no download address for \"%1\".")
                    .arg(entry.name));
        dl_.setTargetFile(*target);
        dl_.startDownload(entry.address);
    });
}

// The entry's own file name in the folder chosen last, so that a download
// never offers to replace the one before.
QString OmbriController::offeredName(const FileDialog& dialog, const CatalogueEntry& entry) {
    const QString name = Catalogue::downloadName(entry);
    if (dialog.fileName().isEmpty())
        return name;
    return QFileInfo(dialog.fileName()).dir().filePath(name);
}

// "N of M bytes", or "N bytes" and a busy bar while the size is unknown.
void OmbriController::showProgress() {
    const qint64 received = dl_.bytesReceived();
    const qint64 total = dl_.totalBytes();
    if (total < 0) {
        bar_->setRange(0, 0);
        byteCount_->setText(QStringLiteral("%1 bytes").arg(received));
        return;
    }
    bar_->setRange(0, BarSteps);
    bar_->setValue(total == 0 ? BarSteps
                              : int(std::clamp<qint64>(received * BarSteps / total, 0, BarSteps)));
    byteCount_->setText(QStringLiteral("%1 of %2 bytes").arg(received).arg(total));
}

// The count stays as it was; the bar empties so that it shows nothing running.
void OmbriController::downloadFailed(const QString& reason) {
    bar_->setRange(0, BarSteps);
    bar_->setValue(0);
    showError(
        QStringLiteral("The download into \"%1\" failed.\n%2").arg(dl_.startedTarget(), reason));
}

void OmbriController::showError(const QString& reason) {
    context_.messages.show(QStringLiteral("ERROR"), reason, MessageIcon::Error);
}
