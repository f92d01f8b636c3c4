#include "UI/HistoryRows.h"

#include "Utils/Localizer.h"
#include "Utils/Utils.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace grabwire {

namespace {

// The parts of a row, in row coordinates: the highlights lie under the thumbnail and the texts.
constexpr QRect TextHighlightRect(67, 1, 221, THistoryRowPainter::RowHeight - 2);
constexpr QRect ThumbHighlightRect(5, 0, THistoryRowPainter::ThumbSize + 6,
                                   THistoryRowPainter::ThumbSize + 5);
constexpr QRect ThumbRect(8, 2, THistoryRowPainter::ThumbSize, THistoryRowPainter::ThumbSize);
constexpr QRect AgeRect(72, 4, 215, 18);
constexpr QRect CopyRect(72, 20, 215, 16);
constexpr QRect SizeRect(72, 36, 215, 16);
// Everything a row draws lies left of the text zone's end.
constexpr QSize RowSize(288, THistoryRowPainter::RowHeight);

// The fewest row pictures kept, whatever the list's height.
constexpr int MinKeptPictures = 24;
// Age pictures kept before the unused ones go.
constexpr qsizetype MaxKeptAges = qsizetype(4) * MinKeptPictures;

QPixmap Canvas(QSize ASize, qreal APixelRatio)
{
    QPixmap canvas((QSizeF(ASize) * APixelRatio).toSize());
    canvas.setDevicePixelRatio(APixelRatio);
    canvas.fill(Qt::transparent);
    return canvas;
}

// The size text of a row: the size and the file's extension in upper case.
QString SizeText(const THistoryRowContent& AContent)
{
    const QString suffix = QFileInfo(AContent.OrigName).suffix();
    return QStringLiteral("%1   %2").arg(SizeToStr(AContent.Size),
                                         suffix.isEmpty() ? QString() : u'.' + suffix.toUpper());
}

} // namespace

THistoryZone HistoryZoneAt(double AX)
{
    if (AX >= 0 && AX <= 66) {
        return THistoryZone::Thumbnail;
    }
    if (AX >= 67 && AX <= 287) {
        return THistoryZone::Text;
    }
    return THistoryZone::None;
}

int64_t HistoryAgeMinutes(TDateTime ADateTime, TDateTime ANow)
{
    const double span = std::max(0.0, ANow - ADateTime);
    // Whole minutes, read off the span in milliseconds so that 60 minutes are 60, not 59.
    return static_cast<int64_t>(std::llround(span * 86400000.0)) / 60000;
}

QString HistoryAgeText(int64_t AMinutes)
{
    const int64_t hours = AMinutes / 60;
    const int64_t days = hours / 24;
    QString text;
    if (AMinutes < 61) {
        text = StrLibFormat(277, {static_cast<int>(AMinutes)});
    } else if (hours < 25) {
        text = StrLibFormat(278, {static_cast<int>(hours)});
    } else {
        text = StrLibFormat(279, {static_cast<int>(days)});
    }
    const qsizetype slash = text.lastIndexOf(u'/');
    return slash >= 0 ? text.mid(slash + 1) : text;
}

TDateTime TMinuteClock::Now()
{
    constexpr qint64 Minute = 60000;
    if (!FSince.isValid() || FSince.elapsed() >= Minute) {
        FRead = grabwire::Now();
        FSince.start();
        return FRead;
    }
    return FRead + static_cast<double>(FSince.elapsed()) / 86400000.0;
}

// A row of real widgets, never shown: the style book styles it like any row of the menu, and the
// painter draws its parts into pictures. A change of look tells the painter.
class THistoryRowStamp final : public QWidget {
public:
    THistoryRowStamp(QWidget& AParent, std::function<void()> AOnLookChange)
        : QWidget(&AParent)
        , FSelectedRect(this)
        , FSelectedThumb(this)
        , FAge(this)
        , FCopy(this)
        , FSize(this)
        , FOnLookChange(std::move(AOnLookChange))
    {
        hide();
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(RowSize);
        FSelectedRect.setObjectName(QStringLiteral("selectedrect"));
        FSelectedRect.setGeometry(TextHighlightRect);
        FSelectedRect.hide();
        FSelectedThumb.setObjectName(QStringLiteral("selectedthumb"));
        FSelectedThumb.setGeometry(ThumbHighlightRect);
        FSelectedThumb.hide();
        FAge.setGeometry(AgeRect);
        FCopy.setGeometry(CopyRect);
        FCopy.setProperty("styleLookup", QStringLiteral("linklabel"));
        FSize.setGeometry(SizeRect);
        FSize.setProperty("styleLookup", QStringLiteral("hinttextstyle"));
    }

    // The row without its age: the thumbnail, the link text and the size.
    QPixmap DrawRow(const QPixmap& AThumb, const QString& ACopy, const QString& ASize,
                    qreal APixelRatio)
    {
        FAge.clear();
        FCopy.setText(ACopy);
        FSize.setText(ASize);
        QPixmap picture = Canvas(RowSize, APixelRatio);
        render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // The thumbnail in the middle of its square, in the picture's own pixels (a label would
        // fit it to the pixels of the stamp's screen).
        if (!AThumb.isNull()) {
            QPainter painter(&picture);
            const QSizeF size = AThumb.deviceIndependentSize();
            painter.drawPixmap(QPointF(ThumbRect.x() + (ThumbRect.width() - size.width()) / 2,
                                       ThumbRect.y() + (ThumbRect.height() - size.height()) / 2),
                               AThumb);
        }
        return picture;
    }

    QPixmap DrawAge(const QString& AText, qreal APixelRatio)
    {
        FAge.setText(AText);
        QPixmap picture = Canvas(AgeRect.size(), APixelRatio);
        FAge.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    }

    QPixmap DrawHighlight(THistoryZone AZone, qreal APixelRatio)
    {
        QFrame& frame = AZone == THistoryZone::Thumbnail ? FSelectedThumb : FSelectedRect;
        QPixmap picture = Canvas(frame.size(), APixelRatio);
        frame.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    }

protected:
    void changeEvent(QEvent* AEvent) override
    {
        QWidget::changeEvent(AEvent);
        switch (AEvent->type()) {
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
            FOnLookChange();
            break;
        default:
            break;
        }
    }

private:
    QFrame FSelectedRect;
    QFrame FSelectedThumb;
    QLabel FAge;
    QLabel FCopy;
    QLabel FSize;
    std::function<void()> FOnLookChange;
};

THistoryRowPainter::THistoryRowPainter(QListWidget& AList, QString AFolder)
    : FList(AList)
    , FFolder(std::move(AFolder))
{
    // The stamp lives as long as the list, the painter maybe not: it calls back through a guard.
    const QPointer<THistoryRowPainter> self(this);
    FStamp = new THistoryRowStamp(AList, [self] { // owned by the list
        if (self) {
            self->Outdate();
        }
    });
}

THistoryRowPainter::~THistoryRowPainter() = default;

bool THistoryRowPainter::Shows(const std::vector<THistoryRowContent>& ARows) const
{
    return std::equal(FRows.begin(), FRows.end(), ARows.begin(), ARows.end(),
                      [](const TRow& AKept, const THistoryRowContent& AContent) {
                          return AKept.Content == AContent;
                      });
}

void THistoryRowPainter::SetRows(std::vector<THistoryRowContent> ARows)
{
    std::vector<TRow> rows;
    rows.reserve(ARows.size());
    QHash<QString, QPixmap> thumbs;
    for (THistoryRowContent& content : ARows) {
        TRow row;
        // A row whose entry was shown before keeps its picture.
        const auto kept = std::find_if(FRows.begin(), FRows.end(), [&](const TRow& AKept) {
            return !AKept.Picture.isNull() && AKept.Content == content;
        });
        if (kept != FRows.end()) {
            row = std::move(*kept);
            kept->Picture = QPixmap();
        }
        if (const auto thumb = FThumbs.constFind(content.Thumb); thumb != FThumbs.constEnd()) {
            thumbs.insert(thumb.key(), thumb.value());
        }
        row.Content = std::move(content);
        rows.push_back(std::move(row));
    }
    // Thumbnails of entries no longer shown are let go.
    FThumbs = std::move(thumbs);
    FRows = std::move(rows);
    FHoverRow = -1;
    FHoverZone = THistoryZone::None;
    FList.viewport()->update();
}

void THistoryRowPainter::SetNow(TDateTime ANow)
{
    FNow = ANow;
}

void THistoryRowPainter::Localize()
{
    // The words a row picture holds: the link text and the size units of SizeToStr.
    QString language = StrLib(276);
    for (const int id : {66, 67, 68, 69}) {
        language += u'\n' + StrLib(id);
    }
    if (language != FLanguage) {
        FLanguage = std::move(language);
        Outdate();
    }
}

void THistoryRowPainter::Outdate()
{
    ++FGeneration;
    FAges.clear();
    FList.viewport()->update();
}

void THistoryRowPainter::UpdateRow(int ARow)
{
    if (const QListWidgetItem* item = FList.item(ARow)) {
        FList.viewport()->update(FList.visualItemRect(item));
    }
}

void THistoryRowPainter::SetHover(int ARow, THistoryZone AZone)
{
    if (ARow < 0 || ARow >= static_cast<int>(FRows.size()) || AZone == THistoryZone::None) {
        ARow = -1;
        AZone = THistoryZone::None;
    }
    if (ARow == FHoverRow && AZone == FHoverZone) {
        return;
    }
    UpdateRow(FHoverRow);
    FHoverRow = ARow;
    FHoverZone = AZone;
    UpdateRow(FHoverRow);
}

THistoryZone THistoryRowPainter::Hover(int ARow) const
{
    return ARow == FHoverRow ? FHoverZone : THistoryZone::None;
}

QPixmap THistoryRowPainter::Thumbnail(const QString& AFile, qreal APixelRatio) const
{
    const auto found = FThumbs.constFind(AFile);
    if (found != FThumbs.constEnd() && found->devicePixelRatio() == APixelRatio) {
        return found.value();
    }
    const QString file = FFolder + AFile;
    QPixmap picture = QFileInfo::exists(file) ? QPixmap(file) : QPixmap();
    // Fitted into the square, its proportions kept, in the screen's pixels.
    if (!picture.isNull()) {
        const int side = static_cast<int>(std::lround(ThumbSize * APixelRatio));
        picture = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(APixelRatio);
    }
    FThumbs.insert(AFile, picture);
    return picture;
}

THistoryRowPainter::TPart THistoryRowPainter::Trimmed(const QPixmap& APicture)
{
    const QImage image = APicture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int left = 0;
        while (left < image.width() && qAlpha(line[left]) == 0) {
            ++left;
        }
        if (left == image.width()) {
            continue;
        }
        int right = image.width() - 1;
        while (qAlpha(line[right]) == 0) {
            --right;
        }
        box |= QRect(left, y, right - left + 1, 1);
    }
    if (box.isEmpty()) {
        return {};
    }
    QPixmap part = APicture.copy(box);
    part.setDevicePixelRatio(APicture.devicePixelRatio());
    return {part, QPointF(box.topLeft()) / APicture.devicePixelRatio()};
}

THistoryRowPainter::TRow* THistoryRowPainter::DrawnRow(int ARow, qreal APixelRatio) const
{
    if (ARow < 0 || ARow >= static_cast<int>(FRows.size()) || !FStamp) {
        return nullptr;
    }
    TRow& row = FRows[static_cast<size_t>(ARow)];
    if (row.Picture.isNull() || row.Generation != FGeneration
        || row.Picture.devicePixelRatio() != APixelRatio) {
        TPart part = Trimmed(FStamp->DrawRow(Thumbnail(row.Content.Thumb, APixelRatio), StrLib(276),
                                             SizeText(row.Content), APixelRatio));
        // A row with nothing to show keeps an empty picture of its ratio, so it is not drawn
        // again.
        if (part.Picture.isNull()) {
            part.Picture = QPixmap(1, 1);
            part.Picture.fill(Qt::transparent);
            part.Picture.setDevicePixelRatio(APixelRatio);
        }
        row.Picture = std::move(part.Picture);
        row.At = part.At;
        row.Generation = FGeneration;
        row.LastPaint = ++FPaints;
        LetGoOfUnseenPictures();
    }
    return &row;
}

QPixmap THistoryRowPainter::RowPicture(int ARow, qreal APixelRatio) const
{
    const TRow* row = DrawnRow(ARow, APixelRatio);
    return row != nullptr ? row->Picture : QPixmap();
}

int THistoryRowPainter::KeptPictureCount() const
{
    return static_cast<int>(std::count_if(FRows.begin(), FRows.end(),
                                          [](const TRow& ARow) { return !ARow.Picture.isNull(); }));
}

void THistoryRowPainter::LetGoOfUnseenPictures() const
{
    const int limit = std::max(MinKeptPictures, 2 * (FList.viewport()->height() / RowHeight + 2));
    while (KeptPictureCount() > limit) {
        TRow* oldest = nullptr;
        for (TRow& row : FRows) {
            if (!row.Picture.isNull() && (oldest == nullptr || row.LastPaint < oldest->LastPaint)) {
                oldest = &row;
            }
        }
        oldest->Picture = QPixmap();
    }
}

const THistoryRowPainter::TPart& THistoryRowPainter::AgePicture(const QString& AText,
                                                                qreal APixelRatio) const
{
    const auto found = FAges.constFind(AText);
    if (found != FAges.constEnd() && found->Picture.devicePixelRatio() == APixelRatio) {
        return found.value();
    }
    // Ages of a few dozen rows over a session: kept by text, let go of all at once now and then.
    if (FAges.size() > MaxKeptAges) {
        FAges.clear();
    }
    TPart part;
    if (FStamp) {
        part = Trimmed(FStamp->DrawAge(AText, APixelRatio));
        part.At += AgeRect.topLeft();
    }
    return FAges.insert(AText, part).value();
}

const QPixmap& THistoryRowPainter::Highlight(THistoryZone AZone, qreal APixelRatio) const
{
    TKeptPicture& kept = AZone == THistoryZone::Thumbnail ? FThumbHighlight : FTextHighlight;
    if (FStamp
        && (kept.Picture.isNull() || kept.Generation != FGeneration
            || kept.Picture.devicePixelRatio() != APixelRatio)) {
        kept.Picture = FStamp->DrawHighlight(AZone, APixelRatio);
        kept.Generation = FGeneration;
    }
    return kept.Picture;
}

void THistoryRowPainter::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                               const QModelIndex& AIndex) const
{
    // The list's own marks on its current row, its selection and keyboard focus, lie beneath.
    if (AOption.state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
        QStyledItemDelegate::paint(APainter, AOption, AIndex);
    }
    const int row = AIndex.row();
    if (row < 0 || row >= static_cast<int>(FRows.size())) {
        return;
    }
    const qreal ratio = APainter->device()->devicePixelRatio();
    const QPoint at = AOption.rect.topLeft();
    if (row == FHoverRow) {
        const QRect& zone
            = FHoverZone == THistoryZone::Thumbnail ? ThumbHighlightRect : TextHighlightRect;
        APainter->drawPixmap(at + zone.topLeft(), Highlight(FHoverZone, ratio));
    }
    TRow& shown = *DrawnRow(row, ratio);
    APainter->drawPixmap(at + shown.At, shown.Picture);
    shown.LastPaint = ++FPaints;
    // The age's text is read again only when its minutes or the language changed.
    const int64_t minutes = HistoryAgeMinutes(shown.Content.DateTime, FNow);
    if (minutes != shown.AgeMinutes || shown.AgeGeneration != FGeneration) {
        shown.Age = HistoryAgeText(minutes);
        shown.AgeMinutes = minutes;
        shown.AgeGeneration = FGeneration;
    }
    const TPart& age = AgePicture(shown.Age, ratio);
    APainter->drawPixmap(at + age.At, age.Picture);
}

QSize THistoryRowPainter::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {0, RowHeight};
}

} // namespace grabwire
