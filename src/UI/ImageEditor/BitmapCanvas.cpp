/*
 * Draws shapes and images onto a QImage through a painter that is opened on demand. Each shape
 * method first applies either the stroke or the fill settings with its opacity, then draws, so
 * changes to Stroke and Fill take effect at the next call. Callers alternate freely between
 * Painter() and Bitmap().
 */
#include "UI/ImageEditor/BitmapCanvas.h"

namespace grabwire {

TBitmapCanvas::TBitmapCanvas(QImage& ABitmap)
    : FBitmap(ABitmap)
{
}

TBitmapCanvas::~TBitmapCanvas() = default;

QImage& TBitmapCanvas::Bitmap()
{
    // Destroying the painter ends any reference got from Painter(); the next one starts with
    // default state apart from antialiasing.
    FPainter.reset();
    return FBitmap;
}

QPainter& TBitmapCanvas::Painter()
{
    if (!FPainter) {
        FPainter.emplace(&FBitmap);
        FPainter->setRenderHint(QPainter::Antialiasing, true);
    }
    return *FPainter;
}

QPen TBitmapCanvas::StrokePen() const
{
    QPen pen(QBrush(Stroke.Color), Stroke.Thickness, Stroke.Dash, Stroke.Cap, Stroke.Join);
    return pen;
}

// Outline and Solid open the painter, which is why the draw methods may use FPainter directly
// after them.
void TBitmapCanvas::Outline(qreal AOpacity)
{
    QPainter& painter = Painter();
    painter.setPen(StrokePen());
    painter.setBrush(Qt::NoBrush);
    painter.setOpacity(AOpacity);
}

void TBitmapCanvas::Solid(qreal AOpacity)
{
    QPainter& painter = Painter();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Fill);
    painter.setOpacity(AOpacity);
}

void TBitmapCanvas::DrawLine(const TPointF& AFrom, const TPointF& ATo, qreal AOpacity)
{
    Outline(AOpacity);
    FPainter->drawLine(AFrom, ATo);
}

void TBitmapCanvas::DrawPolyline(const QPolygonF& APoints, qreal AOpacity)
{
    Outline(AOpacity);
    FPainter->drawPolyline(APoints);
}

void TBitmapCanvas::DrawRect(const QRectF& ARect, qreal AOpacity)
{
    Outline(AOpacity);
    FPainter->drawRect(ARect);
}

void TBitmapCanvas::FillRect(const QRectF& ARect, qreal AOpacity)
{
    Solid(AOpacity);
    FPainter->drawRect(ARect);
}

void TBitmapCanvas::DrawEllipse(const QRectF& ARect, qreal AOpacity)
{
    Outline(AOpacity);
    FPainter->drawEllipse(ARect);
}

void TBitmapCanvas::FillEllipse(const QRectF& ARect, qreal AOpacity)
{
    Solid(AOpacity);
    FPainter->drawEllipse(ARect);
}

void TBitmapCanvas::FillPolygon(const QPolygonF& APoints, qreal AOpacity)
{
    Solid(AOpacity);
    // Winding fill also fills areas where the outline overlaps itself, which Qt's default odd-even
    // rule could leave empty.
    FPainter->drawPolygon(APoints, Qt::WindingFill);
}

void TBitmapCanvas::DrawBitmap(const QImage& AImage, const QRectF& ADest, qreal AOpacity,
                               bool ASmooth)
{
    QPainter& painter = Painter();
    painter.setOpacity(AOpacity);
    // Set either way on every call, because the hint stays on the painter.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, ASmooth);
    painter.drawImage(ADest, AImage);
}

} // namespace grabwire
