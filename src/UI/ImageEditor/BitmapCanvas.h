#pragma once

#include "Utils/Graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <optional>

namespace grabwire {

// The stroke set up on a canvas: colour, thickness, joins, line ends and dash.
struct TCanvasStroke {
    QColor Color = Qt::black;
    qreal Thickness = 1.0;
    Qt::PenJoinStyle Join = Qt::MiterJoin;
    Qt::PenCapStyle Cap = Qt::FlatCap;
    Qt::PenStyle Dash = Qt::SolidLine;
};

// A bitmap together with its drawing settings: one drawing scene of one object. Painting goes
// through an anti-aliased QPainter opened on first use; Bitmap() closes it again so that pixel
// operations see everything painted so far and never race the painter.
class TBitmapCanvas {
public:
    explicit TBitmapCanvas(QImage& ABitmap);
    ~TBitmapCanvas();
    TBitmapCanvas(const TBitmapCanvas&) = delete;
    TBitmapCanvas& operator=(const TBitmapCanvas&) = delete;

    QImage& Bitmap();
    int32_t Width() const { return FBitmap.width(); }
    int32_t Height() const { return FBitmap.height(); }
    QPainter& Painter();
    QPen StrokePen() const;

    void DrawLine(const TPointF& AFrom, const TPointF& ATo, qreal AOpacity);
    void DrawPolyline(const QPolygonF& APoints, qreal AOpacity);
    void DrawRect(const QRectF& ARect, qreal AOpacity);
    void FillRect(const QRectF& ARect, qreal AOpacity);
    void DrawEllipse(const QRectF& ARect, qreal AOpacity);
    void FillEllipse(const QRectF& ARect, qreal AOpacity);
    void FillPolygon(const QPolygonF& APoints, qreal AOpacity);
    void DrawBitmap(const QImage& AImage, const QRectF& ADest, qreal AOpacity, bool ASmooth);

    TCanvasStroke Stroke;
    QColor Fill = Qt::black;
    QFont Font;

private:
    void Outline(qreal AOpacity);
    void Solid(qreal AOpacity);

    QImage& FBitmap;
    std::optional<QPainter> FPainter;
};

} // namespace grabwire
