#include "CaptureOverlay.h"

#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace grabwire {

namespace {

const QColor SelectionColor(0x2f, 0x8f, 0xff);
const QColor PaneColor(0x20, 0x20, 0x20, 0xe0);
const QColor CrosshairColor(0xff, 0xff, 0xff, 0xa0);
constexpr int DimAlpha = 0x78;
constexpr int HandleSize = 6;

QImage Dimmed(const QImage& AImage)
{
    QImage dimmed = AImage.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&dimmed);
    painter.fillRect(dimmed.rect(), QColor(0, 0, 0, DimAlpha));
    return dimmed;
}

QList<QRect> ScreensOf(const TScreenSnapshot& ASnapshot)
{
    QList<QRect> screens;
    for (const TScreenPart& part : ASnapshot.Parts()) {
        screens.append(part.Geometry);
    }
    return screens;
}

// The handles on the corners and edge middles of ARect.
QList<QRect> Handles(const QRect& ARect)
{
    const int left = ARect.left();
    const int top = ARect.top();
    const int right = ARect.left() + ARect.width() - 1;
    const int bottom = ARect.top() + ARect.height() - 1;
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    QList<QRect> handles;
    for (const QPoint& center :
         {QPoint(left, top), QPoint(midX, top), QPoint(right, top), QPoint(left, midY),
          QPoint(right, midY), QPoint(left, bottom), QPoint(midX, bottom), QPoint(right, bottom)}) {
        handles.append(
            QRect(center - QPoint(HandleSize / 2, HandleSize / 2), QSize(HandleSize, HandleSize)));
    }
    return handles;
}

} // namespace

TCaptureOverlay::TCaptureOverlay(TScreenSnapshot ASnapshot, const QList<QRect>& AWindows,
                                 const TCaptureOptions& AOptions, TCaptureTexts ATexts)
    : QWidget(nullptr,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint
                  | Qt::Tool)
    , FSnapshot(std::move(ASnapshot))
    , FScreens(ScreensOf(FSnapshot))
    , FBounds(FSnapshot.Bounds())
    , FOptions(AOptions)
    , FTexts(std::move(ATexts))
    , FSelection(FBounds, FScreens, AWindows)
    , FCursor(QCursor::pos())
{
    for (const TScreenPart& part : FSnapshot.Parts()) {
        FDimmed.append(Dimmed(part.Image));
    }
    // Texts handed to Qt are built on the heap: literal data would vanish with the library.
    setObjectName(QString::fromLatin1("GrabwireCaptureOverlay"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(FBounds);
    UpdateCursorShape();
}

TCaptureAction TCaptureOverlay::Exec()
{
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    if (FAction == TCaptureAction::caNone) {
        QEventLoop loop;
        std::function<void()> previous = FOnFinished;
        FOnFinished = [&loop, &previous] {
            if (previous) {
                previous();
            }
            loop.quit();
        };
        loop.exec();
        FOnFinished = previous;
    }
    return FAction;
}

TActionBar TCaptureOverlay::ActionBar() const
{
    if (!BarVisible()) {
        return TActionBar();
    }
    return LayoutActionBar(FSelection.Selection(), ScreenOfSelection(), ButtonSize());
}

QImage TCaptureOverlay::SelectedImage() const
{
    return FSnapshot.Crop(FSelection.Selection());
}

QPoint TCaptureOverlay::DesktopPoint(const QPointF& AWidgetPoint) const
{
    return AWidgetPoint.toPoint() + FBounds.topLeft();
}

bool TCaptureOverlay::BarVisible() const
{
    return FSelection.State() == TSelectionState::ssSelected && FSelection.HasSelection();
}

bool TCaptureOverlay::CrosshairVisible() const
{
    return FSelection.State() == TSelectionState::ssNone
        || FSelection.State() == TSelectionState::ssDragging;
}

bool TCaptureOverlay::MagnifierVisible() const
{
    return FOptions.ShowZoomTool
        && (CrosshairVisible() || FSelection.State() == TSelectionState::ssResizing);
}

QSize TCaptureOverlay::ButtonSize() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    for (const QString* text : {&FTexts.Edit, &FTexts.Upload, &FTexts.Copy}) {
        width = std::max(width, metrics.horizontalAdvance(*text));
    }
    return QSize(width + 20, metrics.height() + 10);
}

QRect TCaptureOverlay::ScreenOfSelection() const
{
    const QRect selection = FSelection.Selection();
    return ScreenAt(FScreens, QPoint(selection.center().x(), selection.bottom()), FBounds);
}

QString TCaptureOverlay::SizeText() const
{
    const QRect selection = FSelection.Selection();
    const qreal ratio = FSnapshot.RatioFor(selection);
    return QStringLiteral("%1 \u00d7 %2")
        .arg(qRound(selection.width() * ratio))
        .arg(qRound(selection.height() * ratio));
}

QRect TCaptureOverlay::SizePane() const
{
    if (!FOptions.ShowSizePane || !FSelection.HasSelection()) {
        return QRect();
    }
    const QFontMetrics metrics = fontMetrics();
    const QSize text(metrics.horizontalAdvance(SizeText()) + 12, metrics.height() + 6);
    return SizePaneRect(FSelection.Selection(), text, ScreenOfSelection());
}

QRect TCaptureOverlay::HintRect() const
{
    if (FSelection.State() != TSelectionState::ssNone) {
        return QRect();
    }
    const QRect screen = ScreenAt(FScreens, FCursor, FBounds);
    const QFontMetrics metrics = fontMetrics();
    const QSize size(metrics.horizontalAdvance(FTexts.Hint) + 24, metrics.height() + 12);
    return QRect(QPoint(screen.center().x() - size.width() / 2, screen.top() + 16), size);
}

QRegion TCaptureOverlay::Decorations() const
{
    QRegion region;
    const QRect selection = FSelection.Selection();
    if (!selection.isEmpty()) {
        region += selection.adjusted(-HandleSize, -HandleSize, HandleSize, HandleSize);
    }
    if (CrosshairVisible()) {
        region += QRect(FBounds.left(), FCursor.y(), FBounds.width(), 1);
        region += QRect(FCursor.x(), FBounds.top(), 1, FBounds.height());
    }
    if (MagnifierVisible()) {
        region += MagnifierRect(FCursor, ScreenAt(FScreens, FCursor, FBounds), MagnifierSize)
                      .adjusted(-2, -2, 2, 2);
    }
    region += SizePane();
    region += ActionBar().Bar;
    region += HintRect();
    return region;
}

template <class F> void TCaptureOverlay::Change(F&& AChange)
{
    const QRegion before = Decorations();
    AChange();
    update((before | Decorations()).translated(-FBounds.topLeft()));
    UpdateCursorShape();
}

void TCaptureOverlay::Finish(TCaptureAction AAction)
{
    if (FAction != TCaptureAction::caNone) {
        return;
    }
    FAction = AAction;
    if (FKeyboardGrabbed) {
        releaseKeyboard();
        FKeyboardGrabbed = false;
    }
    hide();
    if (FOnFinished) {
        FOnFinished();
    }
}

void TCaptureOverlay::UpdateCursorShape()
{
    Qt::CursorShape shape = Qt::CrossCursor;
    if (BarVisible() && ActionBar().ActionAt(FCursor) != TCaptureAction::caNone) {
        shape = Qt::PointingHandCursor;
    } else {
        switch (FSelection.State() == TSelectionState::ssDragging ? THitZone::hzNone
                                                                  : FSelection.HitTest(FCursor)) {
        case THitZone::hzInside:
            shape = Qt::SizeAllCursor;
            break;
        case THitZone::hzLeft:
        case THitZone::hzRight:
            shape = Qt::SizeHorCursor;
            break;
        case THitZone::hzTop:
        case THitZone::hzBottom:
            shape = Qt::SizeVerCursor;
            break;
        case THitZone::hzTopLeft:
        case THitZone::hzBottomRight:
            shape = Qt::SizeFDiagCursor;
            break;
        case THitZone::hzTopRight:
        case THitZone::hzBottomLeft:
            shape = Qt::SizeBDiagCursor;
            break;
        case THitZone::hzNone:
            break;
        }
    }
    if (cursor().shape() != shape) {
        setCursor(shape);
    }
}

void TCaptureOverlay::mousePressEvent(QMouseEvent* AEvent)
{
    const QPoint point = DesktopPoint(AEvent->position());
    if (AEvent->button() == Qt::RightButton) {
        if (FSelection.HasSelection()) {
            Change([this] { FSelection.Clear(); });
        } else {
            Finish(TCaptureAction::caCancel);
        }
        return;
    }
    if (AEvent->button() != Qt::LeftButton) {
        return;
    }
    if (BarVisible()) {
        FPressedButton = ActionBar().ActionAt(point);
        if (FPressedButton != TCaptureAction::caNone) {
            return;
        }
    }
    Change([this, point] {
        FCursor = point;
        FSelection.Press(point);
    });
}

void TCaptureOverlay::mouseMoveEvent(QMouseEvent* AEvent)
{
    const QPoint point = DesktopPoint(AEvent->position());
    Change([this, point] {
        FCursor = point;
        FSelection.Move(point);
    });
}

void TCaptureOverlay::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton) {
        return;
    }
    const QPoint point = DesktopPoint(AEvent->position());
    if (FPressedButton != TCaptureAction::caNone) {
        const TCaptureAction pressed = std::exchange(FPressedButton, TCaptureAction::caNone);
        if (BarVisible() && ActionBar().ActionAt(point) == pressed) {
            Finish(pressed);
        }
        return;
    }
    Change([this, point] {
        FCursor = point;
        FSelection.Release(point);
    });
}

void TCaptureOverlay::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    const QPoint point = DesktopPoint(AEvent->position());
    if (AEvent->button() == Qt::LeftButton && BarVisible()
        && FSelection.HitTest(point) == THitZone::hzInside) {
        Finish(TCaptureAction::caEdit);
        return;
    }
    mousePressEvent(AEvent);
}

void TCaptureOverlay::keyPressEvent(QKeyEvent* AEvent)
{
    const TCaptureAction action = ActionForKey(AEvent->key(), AEvent->modifiers());
    if (action == TCaptureAction::caCancel) {
        Finish(action);
        return;
    }
    if (action != TCaptureAction::caNone) {
        if (BarVisible()) {
            Finish(action);
        }
        return;
    }
    const QPoint step = NudgeForKey(AEvent->key());
    if (!step.isNull()) {
        const bool resize = AEvent->modifiers().testFlag(Qt::ShiftModifier);
        Change([this, step, resize] { FSelection.Nudge(step.x(), step.y(), resize); });
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TCaptureOverlay::closeEvent(QCloseEvent* AEvent)
{
    Finish(TCaptureAction::caCancel);
    QWidget::closeEvent(AEvent);
}

void TCaptureOverlay::paintEvent(QPaintEvent* AEvent)
{
    if (!FKeyboardGrabbed) {
        // The window is on screen now (it is being painted), so the grab can take hold. The title
        // comes with it: a window of this name takes the user's input.
        grabKeyboard();
        activateWindow();
        FKeyboardGrabbed = true;
        setWindowTitle(QString::fromLatin1("Grabwire capture"));
    }
    QPainter painter(this);
    painter.translate(-FBounds.topLeft());
    const QRect exposed = AEvent->rect().translated(FBounds.topLeft());
    PaintSnapshot(painter, exposed);
    PaintSelection(painter);
    if (CrosshairVisible()) {
        PaintCrosshair(painter);
    }
    PaintHint(painter);
    PaintSizePane(painter);
    PaintActionBar(painter);
    if (MagnifierVisible()) {
        PaintMagnifier(painter);
    }
}

void TCaptureOverlay::PaintSnapshot(QPainter& APainter, const QRect& AArea) const
{
    const QRect selection = FSelection.Selection() & AArea;
    const QList<TScreenPart>& parts = FSnapshot.Parts();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const TScreenPart& part = parts[i];
        const qreal ratio = part.Image.devicePixelRatio();
        for (const auto& [area, image] :
             {std::pair{AArea, &FDimmed[i]}, std::pair{selection, &part.Image}}) {
            const QRect common = part.Geometry & area;
            if (common.isEmpty()) {
                continue;
            }
            const QPoint offset = common.topLeft() - part.Geometry.topLeft();
            const QRectF source(offset.x() * ratio, offset.y() * ratio, common.width() * ratio,
                                common.height() * ratio);
            APainter.drawImage(QRectF(common), *image, source);
        }
    }
}

void TCaptureOverlay::PaintSelection(QPainter& APainter) const
{
    const QRect selection = FSelection.Selection();
    if (selection.isEmpty()) {
        return;
    }
    APainter.setPen(QPen(SelectionColor, 1));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRect(selection.adjusted(0, 0, -1, -1));
    if (FSelection.State() != TSelectionState::ssDragging) {
        APainter.setBrush(Qt::white);
        for (const QRect& handle : Handles(selection)) {
            APainter.drawRect(handle);
        }
    }
}

void TCaptureOverlay::PaintCrosshair(QPainter& APainter) const
{
    APainter.setPen(QPen(CrosshairColor, 1));
    APainter.drawLine(FBounds.left(), FCursor.y(), FBounds.left() + FBounds.width() - 1,
                      FCursor.y());
    APainter.drawLine(FCursor.x(), FBounds.top(), FCursor.x(),
                      FBounds.top() + FBounds.height() - 1);
}

void TCaptureOverlay::PaintMagnifier(QPainter& APainter) const
{
    const QRect target
        = MagnifierRect(FCursor, ScreenAt(FScreens, FCursor, FBounds), MagnifierSize);
    const int cells = MagnifierSize / MagnifierZoom;
    const QRect source(FCursor - QPoint(cells / 2, cells / 2), QSize(cells, cells));
    const QImage zoomed = FSnapshot.Crop(source);
    APainter.save();
    APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    APainter.drawImage(QRectF(target), zoomed, QRectF(zoomed.rect()));
    APainter.setPen(QPen(SelectionColor, 1));
    APainter.setBrush(Qt::NoBrush);
    const int cell = target.width() / cells;
    APainter.drawRect(
        QRect(target.topLeft() + QPoint(cells / 2 * cell, cells / 2 * cell), QSize(cell, cell)));
    APainter.setPen(QPen(Qt::white, 2));
    APainter.drawRect(target.adjusted(-1, -1, 0, 0));
    APainter.restore();
}

void TCaptureOverlay::PaintSizePane(QPainter& APainter) const
{
    const QRect pane = SizePane();
    if (pane.isEmpty()) {
        return;
    }
    APainter.fillRect(pane, PaneColor);
    APainter.setPen(Qt::white);
    APainter.drawText(pane, Qt::AlignCenter, SizeText());
}

void TCaptureOverlay::PaintActionBar(QPainter& APainter) const
{
    const TActionBar bar = ActionBar();
    if (bar.Bar.isEmpty()) {
        return;
    }
    APainter.fillRect(bar.Bar, PaneColor);
    const QString* texts[] = {&FTexts.Edit, &FTexts.Upload, &FTexts.Copy};
    for (size_t i = 0; i < bar.Buttons.size(); ++i) {
        const QRect& button = bar.Buttons[i];
        const bool hot = button.contains(FCursor);
        APainter.fillRect(button, hot ? SelectionColor : QColor(0x40, 0x40, 0x40));
        APainter.setPen(Qt::white);
        APainter.drawText(button, Qt::AlignCenter, *texts[i]);
    }
}

void TCaptureOverlay::PaintHint(QPainter& APainter) const
{
    const QRect hint = HintRect();
    if (hint.isEmpty()) {
        return;
    }
    APainter.fillRect(hint, PaneColor);
    APainter.setPen(Qt::white);
    APainter.drawText(hint, Qt::AlignCenter, FTexts.Hint);
}

} // namespace grabwire
