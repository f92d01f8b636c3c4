#pragma once

#include "Utils/Graphics.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace grabwire {

enum TLayoutAlign : uint8_t { laLeading, laCenter };

// A text laid out for painting on a bitmap, with the queries that text editing needs. Positions
// are those of the text as the objects store it, where a CR LF pair is one line break of two
// characters (a lone CR or LF breaks the line too). The layout is computed on first use after a
// change of its settings.
class TTextLayout {
public:
    TTextLayout(const QString& AText, const QFont& AFont, const QColor& AColor);
    ~TTextLayout();
    TTextLayout(const TTextLayout&) = delete;
    TTextLayout& operator=(const TTextLayout&) = delete;

    // Where the block's top-left corner lies, in bitmap coordinates.
    void SetTopLeft(const TPointF& AValue);
    // The width lines wrap at (or align in) and the height the block is centred in.
    void SetMaxSize(const QSizeF& AValue);
    void SetWordWrap(bool AValue);
    void SetHorzAlign(TLayoutAlign AValue);
    void SetVertAlign(TLayoutAlign AValue);
    void SetColor(const QColor& AValue) { FColor = AValue; }
    const QColor& Color() const { return FColor; }
    const QFont& Font() const { return FFont; }

    // The rectangle covered by the text, in bitmap coordinates.
    QRectF TextRect();
    // The rectangle of the character at APos: its left edge is where a caret before it stands,
    // its height the line's. None for a position outside the text.
    std::optional<QRectF> CharRect(int32_t APos);
    // The text position nearest to APoint on the line under it; -1 when no line is under it.
    int32_t PositionAt(const TPointF& APoint);
    // The rectangles covered by the characters AStart to AEnd (exclusive), one per line.
    std::vector<QRectF> RangeRects(int32_t AStart, int32_t AEnd);
    // Draws the text in its colour.
    void Render(QPainter& APainter);

private:
    void BuildMaps(const QString& AText);
    void EnsureLayout();
    TPointF Origin() const;
    // The line holding the layout position ALayoutPos, or -1.
    int32_t LineOf(int32_t ALayoutPos) const;
    int32_t LineEnd(int32_t ALine) const;
    int32_t ToLayout(int32_t APos) const;

    QString FLayoutText;
    std::vector<int32_t> FToLayout;
    std::vector<int32_t> FToStored;
    QFont FFont;
    QColor FColor;
    TPointF FTopLeft;
    QSizeF FMaxSize{9999, 9999};
    bool FWordWrap = false;
    TLayoutAlign FHorzAlign = laLeading;
    TLayoutAlign FVertAlign = laLeading;
    std::unique_ptr<QTextLayout> FLayout;
    bool FDirty = true;
    qreal FHeight = 0;
};

// The font of text, balloon and number layouts at the size index ASize.
QFont LayoutFont(uint8_t ASize);

} // namespace grabwire
