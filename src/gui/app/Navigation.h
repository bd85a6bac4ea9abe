#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <array>

class QLabel;
class QListWidget;

// One row of the navigation table: the item's exact caption (trailing blanks
// count), its image number, and the panel and title icon it shows.
struct NavigationRow {
    const char16_t* caption;
    short image;
    const char* panel;
    const char* titleIcon;
};

constexpr std::array<NavigationRow, 14> navigationTable{{
    {u"Welcome             ", 1, "Welcome", "Image8"},
    {u"Select Single MP3   ", 2, "MP3File", "Image9"},
    {u"Edit Single Tags    ", 4, "Basic", "Image10"},
    {u"View Single Details", 5, "Advanced", "Image11"},
    {u"Multiple MP3s       ", 3, "Multi", "Image12"},
    {u"Tag Export          ", 6, "export", "Image13"},
    {u"PlayList Editor     ", 8, "Play", "Image15"},
    {u"MP3 Encoder         ", 15, "en", "Image25"},
    {u"MP3 Decoder         ", 9, "Dec", "Image17"},
    {u"CD Ripper           ", 13, "rip", "Image23"},
    {u"CD Recorder         ", 14, "CR", "Image24"},
    {u"Ombri \u00ae             ", 11, "Ombri", "Image20"},
    {u"MP3 Links           ", 10, "links", "Image19"},
    {u"About Quelta Pro    ", 7, "About", "Image14"},
}};

// Panels and title icons in the order the switch visits them.
constexpr std::array<const char*, 14> panelOrder{"Welcome", "MP3File", "Basic", "Advanced", "About",
                                                 "Multi",   "export",  "Play",  "Dec",      "links",
                                                 "Ombri",   "rip",     "CR",    "en"};
constexpr std::array<const char*, 15> titleIconOrder{
    "Image8",  "Image9",  "Image10", "Image11", "Image12", "Image13", "Image14", "Image15",
    "Image17", "Image19", "Image20", "Image22", "Image23", "Image24", "Image25"};

// The navigation bar: one group whose header is drawn above its items, and an
// image list of 20 x 20 pictures the items refer to by number (from 1).
class NavigationBar : public QWidget {
    Q_OBJECT
  public:
    explicit NavigationBar(QWidget* parent = nullptr);

    void setImages(const QList<QPixmap>& images);
    // Returns false when there already is a group: the bar holds one.
    bool addGroup(const QString& caption, int first, int second);
    // Throws std::logic_error when no group was added.
    void addItem(const QString& caption, short image, short secondImage);

    QString groupCaption() const;
    QStringList itemCaptions() const;
    QListWidget& items() const { return *items_; }

  signals:
    void itemClick(const QString& caption);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* header_;
    QListWidget* items_;
    QList<QPixmap> images_;
};
