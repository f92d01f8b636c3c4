#pragma once

#include "Utils/DateTime.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>

#include <cstdint>
#include <vector>

class QListWidget;

namespace grabwire {

// Where a click on a history row lands.
enum class THistoryZone { None, Thumbnail, Text };

// The zone at AX in a row: the thumbnail from 0 to 66, the text from 67 to 287 (bounds included).
THistoryZone HistoryZoneAt(double AX);
// The whole minutes from ADateTime to ANow (none before it).
int64_t HistoryAgeMinutes(TDateTime ADateTime, TDateTime ANow);
// The age text of an upload AMinutes old: in minutes up to 60, in hours up to 24, then in days.
QString HistoryAgeText(int64_t AMinutes);

// What one history row shows, as read from its entry.
struct THistoryRowContent {
    QString URL;
    QString CodeIM;
    TDateTime DateTime = 0;
    // The thumbnail's file name in the history folder.
    QString Thumb;
    QString OrigName;
    int64_t Size = 0;

    bool operator==(const THistoryRowContent&) const = default;
};

class THistoryRowStamp;

// The local time as Now() tells it, read from the system at most once a minute and advanced by
// the monotonic clock in between: reading the time zone costs more than painting the rows.
class TMinuteClock {
public:
    TDateTime Now();

private:
    QElapsedTimer FSince;
    TDateTime FRead = 0;
};

// Paints the menu's history rows from pictures kept between paints. Each row's thumbnail, link
// text and size are drawn once into a picture at the screen's pixel ratio, by a hidden row of
// real widgets that the style book styles, and drawn again only when the look, the language or
// the pixel ratio changes. The ages come from pictures kept by their text; only the highlight of
// the zone under the pointer is chosen live. The rows stand in the list's order.
class THistoryRowPainter final : public QStyledItemDelegate {
public:
    static constexpr int ThumbSize = 51;
    static constexpr int RowHeight = 56;

    // Paints AList's rows; AList keeps one item per row. The thumbnails are files in AFolder.
    THistoryRowPainter(QListWidget& AList, QString AFolder);
    ~THistoryRowPainter() override;

    // Whether ARows are the rows shown now.
    bool Shows(const std::vector<THistoryRowContent>& ARows) const;
    // The rows now shown: a row with the same content as a former one keeps its picture, and the
    // decoded thumbnails of files still shown are kept.
    void SetRows(std::vector<THistoryRowContent> ARows);
    // The ages are told as seen at ANow.
    void SetNow(TDateTime ANow);
    // Reads the rows' texts in the current language; pictures drawn in another are drawn again.
    void Localize();

    void SetHover(int ARow, THistoryZone AZone);
    THistoryZone Hover(int ARow) const;

    // The kept picture of row ARow: its thumbnail, link text and size, cut to the part that is
    // not transparent (drawn if missing); a null picture for a row that does not exist.
    QPixmap RowPicture(int ARow, qreal APixelRatio) const;
    // The pictures kept now.
    int KeptPictureCount() const;

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
               const QModelIndex& AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;

private:
    // A picture cut to its part that is not transparent, and where in the row that part lies:
    // the rows are mostly empty, and what is not drawn costs nothing to paint.
    struct TPart {
        QPixmap Picture;
        QPointF At;
    };
    struct TRow {
        THistoryRowContent Content;
        QPixmap Picture;
        QPointF At;
        // The look and language the picture was drawn in.
        uint64_t Generation = 0;
        // The paint that last showed it, to let go of the longest unseen first.
        uint64_t LastPaint = 0;
        // Its age's text, for its age in minutes in the language of AgeGeneration.
        QString Age;
        int64_t AgeMinutes = -1;
        uint64_t AgeGeneration = 0;
    };
    struct TKeptPicture {
        QPixmap Picture;
        uint64_t Generation = 0;
    };

    static TPart Trimmed(const QPixmap& APicture);
    TRow* DrawnRow(int ARow, qreal APixelRatio) const;
    QPixmap Thumbnail(const QString& AFile, qreal APixelRatio) const;
    const TPart& AgePicture(const QString& AText, qreal APixelRatio) const;
    const QPixmap& Highlight(THistoryZone AZone, qreal APixelRatio) const;
    // Keeps at most a few screens of row pictures.
    void LetGoOfUnseenPictures() const;
    // The look or the language changed: every picture is drawn again when next shown.
    void Outdate();
    void UpdateRow(int ARow);

    QListWidget& FList;
    QString FFolder;
    // Owned by the list, so it is styled as a row in it; gone when the list is.
    QPointer<THistoryRowStamp> FStamp;
    mutable std::vector<TRow> FRows;
    mutable QHash<QString, QPixmap> FThumbs;
    mutable QHash<QString, TPart> FAges;
    mutable TKeptPicture FTextHighlight;
    mutable TKeptPicture FThumbHighlight;
    mutable uint64_t FPaints = 0;
    uint64_t FGeneration = 1;
    // The texts the row pictures were drawn with; another language changes them.
    QString FLanguage;
    TDateTime FNow = 0;
    int FHoverRow = -1;
    THistoryZone FHoverZone = THistoryZone::None;
};

} // namespace grabwire
