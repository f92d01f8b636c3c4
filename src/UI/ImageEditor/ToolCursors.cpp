/*
 * Draws the mouse cursors of the drawing tools in code. ToolCursor wraps the picture from
 * ToolCursorPixmap, which chooses a canvas by tool, paints a cross in the upper left and gives the
 * space to its lower right to DrawSign. The size index changes only the thickness of the sign and
 * the margin around it, not the canvas. ToolCursorName stands apart and just builds a name from
 * the same two arguments. Nothing is cached, so each call paints a new picture.
 */
#include "UI/ImageEditor/ToolCursors.h"

#include "UI/ImageEditor/ToolParams.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace grabwire {

namespace {

QSize CursorSize(TGraphic ATool)
{
    // The cross takes the same space on every canvas, so a larger canvas goes wholly to the sign.
    switch (ATool) {
    case gtEllipse:
    case gtMarker:
        return {48, 48};
    case gtTextBalloon:
        return {34, 36};
    case gtNumber:
        return {64, 64};
    default:
        return {32, 32};
    }
}

// The sign of a tool drawn into ABox with a pen of AWidth.
void DrawSign(QPainter& APainter, TGraphic ATool, const QRectF& ABox, qreal AWidth)
{
    const QColor ink(20, 20, 20);
    APainter.setPen(QPen(ink, AWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    APainter.setBrush(Qt::NoBrush);
    const QPointF bl = ABox.bottomLeft();
    const QPointF tr = ABox.topRight();
    switch (ATool) {
    case gtLine:
        APainter.drawLine(bl, tr);
        break;
    case gtArrow: {
        APainter.drawLine(bl, tr);
        const qreal head = ABox.width() / 2.5;
        APainter.setBrush(ink);
        // The head is a right-angled triangle with its tip in the box corner and its short sides
        // along the top and right edges, which suits the diagonal shaft.
        APainter.drawPolygon(QPolygonF{tr, tr + QPointF(-head, 0), tr + QPointF(0, head)});
        break;
    }
    case gtPen: {
        QPainterPath path(bl);
        // The control points lie half a box height above the top and below the bottom, which bends
        // the stroke into a wave.
        path.cubicTo(ABox.center() + QPointF(-ABox.width() / 2, -ABox.height()),
                     ABox.center() + QPointF(ABox.width() / 2, ABox.height()), tr);
        APainter.drawPath(path);
        break;
    }
    case gtRectangle:
        APainter.drawRect(ABox);
        break;
    case gtEllipse:
        APainter.drawEllipse(ABox);
        break;
    case gtTextBalloon: {
        const QRectF body(ABox.left(), ABox.top(), ABox.width(), ABox.height() * 0.7);
        APainter.drawRoundedRect(body, 2, 2);
        APainter.drawLine(QPointF(body.left() + body.width() * 0.3, body.bottom()),
                          QPointF(ABox.left() + 2, ABox.bottom()));
        break;
    }
    case gtMarker: {
        QColor yellow(255, 220, 0, 200);
        APainter.setPen(Qt::NoPen);
        APainter.setBrush(yellow);
        // The band is three pen widths high around the middle: 3 pixels at width 1, 12 at width 4.
        APainter.drawRect(
            QRectF(ABox.left(), ABox.center().y() - AWidth * 1.5, ABox.width(), AWidth * 3));
        break;
    }
    case gtBlur:
        // Three nested rings, each 2 pixels further in, fade with alpha 220, 150 and 80 to suggest
        // a soft edge.
        for (int i = 0; i < 3; ++i) {
            APainter.setPen(QPen(QColor(20, 20, 20, 220 - i * 70), AWidth));
            APainter.drawEllipse(ABox.adjusted(i * 2, i * 2, -i * 2, -i * 2));
        }
        break;
    case gtText: {
        APainter.drawLine(ABox.topLeft(), ABox.topRight());
        APainter.drawLine(QPointF(ABox.center().x(), ABox.top()),
                          QPointF(ABox.center().x(), ABox.bottom()));
        break;
    }
    case gtNumber: {
        APainter.setBrush(ink);
        APainter.drawEllipse(ABox);
        QFont font;
        font.setPixelSize(int(ABox.height() * 0.7));
        font.setBold(true);
        APainter.setFont(font);
        APainter.setPen(Qt::white);
        APainter.drawText(ABox, Qt::AlignCenter, QStringLiteral("1"));
        break;
    }
    // Any other tool gets the cross alone.
    default:
        break;
    }
}

} // namespace

QString ToolCursorName(TGraphic ATool, uint8_t ASize)
{
    // Clamped like the size tables, so index 0 gives the suffix 1 and index 9 gives 3.
    const QString size = QString::number(std::clamp<int>(ASize, 1, 3));
    switch (ATool) {
    case gtLine:
        return QStringLiteral("CUR_Line") + size;
    case gtArrow:
        return QStringLiteral("CUR_Arrow") + size;
    case gtPen:
        return QStringLiteral("CUR_Draw") + size;
    case gtRectangle:
        return QStringLiteral("CUR_Rectangle") + size;
    case gtEllipse:
        return QStringLiteral("CUR_Ellipse") + size;
    case gtTextBalloon:
        return QStringLiteral("CUR_Comment") + size;
    case gtMarker:
        return QStringLiteral("CUR_Marker") + size;
    case gtBlur:
        return QStringLiteral("CUR_Blur");
    case gtText:
        return QStringLiteral("CUR_Text") + size;
    case gtNumber:
        return QStringLiteral("CUR_Counter") + size;
    default:
        return {};
    }
}

QPixmap ToolCursorPixmap(TGraphic ATool, uint8_t ASize)
{
    const QSize size = CursorSize(ATool);
    QPixmap pixmap(size);
    // A new pixmap has undefined content, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cross: white under black, so it shows on any picture; the hot spot is its centre.
    const int hot = 7;
    for (const auto& [color, width] :
         {std::pair{QColor(Qt::white), 3.0}, {QColor(Qt::black), 1.0}}) {
        painter.setPen(QPen(color, width));
        // The half pixel puts the lines on pixel centres, so the black line stays sharp under
        // antialiasing and the white one shows a pixel on either side.
        painter.drawLine(QPointF(0.5, hot + 0.5), QPointF(2 * hot + 0.5, hot + 0.5));
        painter.drawLine(QPointF(hot + 0.5, 0.5), QPointF(hot + 0.5, 2 * hot + 0.5));
    }
    // Half the tool's line width, kept within 1 to 4: widths 2, 6 and 20 give 1, 3 and 4, as 10
    // would swamp the sign.
    const qreal width = std::clamp<qreal>(LineWidth(ASize) / 2.0, 1.0, 4.0);
    const qreal margin = 2 + width;
    // The sign starts 2 pixels past the cross, at 16. On a 32 pixel canvas with width 1 the margin
    // is 3, which leaves a box of 13 by 13.
    const QRectF box(2 * hot + 2, 2 * hot + 2, size.width() - 2 * hot - 2 - margin,
                     size.height() - 2 * hot - 2 - margin);
    DrawSign(painter, ATool, box, width);
    return pixmap;
}

QCursor ToolCursor(TGraphic ATool, uint8_t ASize)
{
    // The hot spot must equal the constant hot in ToolCursorPixmap, or clicks would land beside
    // the centre of the cross.
    return QCursor(ToolCursorPixmap(ATool, ASize), 7, 7);
}

} // namespace grabwire
