/*
 * Lays out one text with Qt's QTextLayout and answers in stored positions where characters, lines
 * and selections lie. The constructor translates the text into Qt's form and builds the position
 * maps; setters that affect line breaking only mark the layout as stale. Each query and Render
 * calls EnsureLayout first, which rebuilds the lines if needed. Line geometry is kept relative to
 * the text's own top-left, and Origin is added at the last moment.
 */
#include "UI/ImageEditor/TextLayout.h"

#include "UI/ImageEditor/ToolParams.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace grabwire {

QFont LayoutFont(uint8_t ASize)
{
    QFont font(LayoutFontFamily);
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels, unlike one in points, does not depend on the resolution of the paint
    // device.
    font.setPixelSize(TextFontSize(ASize));
    return font;
}

TTextLayout::TTextLayout(const QString& AText, const QFont& AFont, const QColor& AColor)
    : FFont(AFont)
    , FColor(AColor)
{
    BuildMaps(AText);
}

TTextLayout::~TTextLayout() = default;

void TTextLayout::BuildMaps(const QString& AText)
{
    // Qt breaks lines at U+2028 only; each break of the stored text becomes one such character,
    // and the maps translate positions both ways. The position inside a CR LF pair maps to the
    // break itself.
    const int32_t n = int32_t(AText.size());
    // The text "a" CR LF "b" becomes three layout characters. FToLayout is then 0, 1, 1, 2, 3 and
    // FToStored is 0, 1, 3, 4.
    FToLayout.assign(std::size_t(n) + 1, 0);
    FToStored.clear();
    FToStored.reserve(std::size_t(n) + 1);
    FLayoutText.clear();
    FLayoutText.reserve(n);
    for (int32_t i = 0; i < n; ++i) {
        const QChar c = AText[i];
        FToLayout[i] = int32_t(FLayoutText.size());
        FToStored.push_back(i);
        if (c == u'\r' && i + 1 < n && AText[i + 1] == u'\n') {
            FToLayout[i + 1] = FToLayout[i];
            ++i;
            FLayoutText += QChar::LineSeparator;
        } else if (c == u'\r' || c == u'\n') {
            FLayoutText += QChar::LineSeparator;
        } else {
            FLayoutText += c;
        }
    }
    // Both maps get an extra entry for the position behind the last character, where a caret may
    // stand too.
    FToLayout[n] = int32_t(FLayoutText.size());
    FToStored.push_back(n);
}

void TTextLayout::SetTopLeft(const TPointF& AValue)
{
    // No new layout is needed, since the lines do not contain this offset; Origin adds it on each
    // query.
    FTopLeft = AValue;
}

void TTextLayout::SetMaxSize(const QSizeF& AValue)
{
    FMaxSize = AValue;
    FDirty = true;
}

void TTextLayout::SetWordWrap(bool AValue)
{
    FWordWrap = AValue;
    FDirty = true;
}

void TTextLayout::SetHorzAlign(TLayoutAlign AValue)
{
    FHorzAlign = AValue;
    FDirty = true;
}

void TTextLayout::SetVertAlign(TLayoutAlign AValue)
{
    // Only Origin uses the vertical alignment, so the lines stay valid.
    FVertAlign = AValue;
}

void TTextLayout::EnsureLayout()
{
    if (!FDirty && FLayout) {
        return;
    }
    FLayout = std::make_unique<QTextLayout>(FLayoutText, FFont);
    QTextOption option;
    option.setWrapMode(FWordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(FHorzAlign == laCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    // A typed space widens the box at once, and the caret behind it stays inside the box.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    FLayout->setTextOption(option);
    FLayout->setCacheEnabled(true);
    FLayout->beginLayout();
    // QTextLayout does not stack its lines by itself; each one is placed below the previous, and
    // the sum becomes FHeight.
    qreal y = 0;
    const qreal width = std::max<qreal>(FMaxSize.width(), 0);
    for (QTextLine line = FLayout->createLine(); line.isValid(); line = FLayout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    FLayout->endLayout();
    FHeight = y;
    FDirty = false;
}

// Depends on FHeight, so EnsureLayout must have run before. A text of 40 centred in a height of
// 100 starts at 30; one of 140 starts at -20 and sticks out equally at both ends.
TPointF TTextLayout::Origin() const
{
    const qreal dy = FVertAlign == laCenter ? (FMaxSize.height() - FHeight) / 2 : 0;
    return FTopLeft + TPointF(0, dy);
}

QRectF TTextLayout::TextRect()
{
    EnsureLayout();
    const TPointF origin = Origin();
    if (FLayout->lineCount() == 0) {
        return QRectF(origin, QSizeF(0, 0));
    }
    qreal left = 0;
    qreal right = 0;
    for (int i = 0; i < FLayout->lineCount(); ++i) {
        const QRectF r = FLayout->lineAt(i).naturalTextRect();
        // The first line sets both limits. Starting from 0 instead would stretch the box of a
        // centred text to the left edge.
        left = i == 0 ? r.left() : std::min(left, r.left());
        right = i == 0 ? r.right() : std::max(right, r.right());
    }
    return QRectF(origin.x() + left, origin.y(), right - left, FHeight);
}

int32_t TTextLayout::ToLayout(int32_t APos) const
{
    return FToLayout[std::size_t(std::clamp(APos, 0, int32_t(FToLayout.size()) - 1))];
}

// Takes the last line that starts at or before the position, so a position at a wrap belongs to
// the lower line. Without lines the result is -1.
int32_t TTextLayout::LineOf(int32_t ALayoutPos) const
{
    int32_t found = -1;
    for (int i = 0; i < FLayout->lineCount(); ++i) {
        if (FLayout->lineAt(i).textStart() <= ALayoutPos) {
            found = i;
        }
    }
    return found;
}

// The end is exclusive and counts the break character that closes the line.
int32_t TTextLayout::LineEnd(int32_t ALine) const
{
    return ALine + 1 < FLayout->lineCount() ? FLayout->lineAt(ALine + 1).textStart()
                                            : int32_t(FLayoutText.size());
}

// Positions from 0 to the text's length are valid, and others give no rectangle. At the very end
// there is no next character, so the rectangle has zero width but the line's height, enough to
// place a caret.
std::optional<QRectF> TTextLayout::CharRect(int32_t APos)
{
    EnsureLayout();
    if (APos < 0 || APos >= int32_t(FToLayout.size())) {
        return std::nullopt;
    }
    const int32_t lp = ToLayout(APos);
    const int32_t index = LineOf(lp);
    if (index < 0) {
        return std::nullopt;
    }
    const QTextLine line = FLayout->lineAt(index);
    const qreal x = line.cursorToX(lp);
    const qreal next = lp < LineEnd(index) ? line.cursorToX(lp + 1) : x;
    const TPointF origin = Origin();
    return QRectF(origin.x() + x, origin.y() + line.y(), std::max<qreal>(next - x, 0),
                  line.height());
}

int32_t TTextLayout::PositionAt(const TPointF& APoint)
{
    EnsureLayout();
    const TPointF local = APoint - Origin();
    for (int i = 0; i < FLayout->lineCount(); ++i) {
        const QTextLine line = FLayout->lineAt(i);
        // The lower edge is excluded, so a point on the border of two lines belongs to the lower
        // one. Points above or below the text match no line and give -1, while one beside a line
        // is clamped to its ends.
        if (local.y() < line.y() || local.y() >= line.y() + line.height()) {
            continue;
        }
        int32_t end = LineEnd(i);
        // A caret never stands behind the line's own break: that is the next line's start.
        if (end > line.textStart() && FLayoutText[end - 1] == QChar::LineSeparator) {
            --end;
        }
        const int32_t lp
            = std::clamp(int32_t(line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters)),
                         int32_t(line.textStart()), end);
        return FToStored[std::size_t(lp)];
    }
    return -1;
}

// Gives one rectangle for each line the range touches, and none for an empty range. ToLayout
// clamps both ends, so positions beyond the text are tolerated here, unlike in CharRect.
std::vector<QRectF> TTextLayout::RangeRects(int32_t AStart, int32_t AEnd)
{
    EnsureLayout();
    std::vector<QRectF> rects;
    const int32_t a = ToLayout(AStart);
    const int32_t b = ToLayout(AEnd);
    const TPointF origin = Origin();
    for (int i = 0; i < FLayout->lineCount(); ++i) {
        const QTextLine line = FLayout->lineAt(i);
        const int32_t from = std::max(a, int32_t(line.textStart()));
        const int32_t to = std::min(b, LineEnd(i));
        if (from >= to) {
            continue;
        }
        const qreal x1 = line.cursorToX(from);
        const qreal x2 = to > from ? line.cursorToX(to) : x1;
        // In right-to-left text the later position can lie further left, hence the minimum and the
        // absolute difference.
        rects.emplace_back(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1),
                           line.height());
    }
    return rects;
}

void TTextLayout::Render(QPainter& APainter)
{
    EnsureLayout();
    // The painter belongs to the caller, so its opacity, pen and brush are put back afterwards.
    APainter.save();
    APainter.setOpacity(1.0);
    APainter.setPen(FColor);
    APainter.setBrush(Qt::NoBrush);
    FLayout->draw(&APainter, Origin());
    APainter.restore();
}

} // namespace grabwire
