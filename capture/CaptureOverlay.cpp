/*
 * Covers the desktop with a frozen snapshot, lets the user pick a rectangle on it and reports what
 * to do with it. Exec shows the widget and waits in a nested event loop until Finish records an
 * action. Input handlers turn widget points into desktop points and alter FSelection and FCursor
 * inside Change, which repaints the decorations as they were before and are after. Bar, panes and
 * crosshair are derived afresh from that state whenever they are painted, hit tested or
 * invalidated, so these uses agree. Geometry is kept in desktop coordinates; only the edge to Qt
 * shifts by FBounds.topLeft().
 */
#include "CaptureOverlay.h"

#include "Platform/WaylandSession.h"
#include "Utils/Icons.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

namespace grabwire {

namespace {

// The overlay keeps to the program's style book: one accent colour, panes with rounded corners
// on a 4 px grid, and a light or dark face after the desktop's palette.
const QColor SelectionColor(0x2f, 0x86, 0xd8);
const QColor CrosshairColor(0xff, 0xff, 0xff, 0xa0);
// Black at 120 of 255: a white pixel drops to about 135.
constexpr int DimAlpha = 0x78;
// Also the margin that Decorations adds around the selection, so it must stay wide enough for the
// part of a handle that sticks out.
constexpr int HandleSize = 6;
constexpr int PaneRadius = 8;
constexpr int ButtonRadius = 4;
// Serves both as the pen width in PaintHoverArea and as the ring width that Decorations repaints.
constexpr int HoverBorder = 2;
constexpr int IconSize = 16;
constexpr int IconGap = 8;

TIcon IconOf(TCaptureAction AAction)
{
    switch (AAction) {
    case TCaptureAction::caEdit:
        return TIcon::Edit;
    case TCaptureAction::caUpload:
        return TIcon::Upload;
    case TCaptureAction::caCopy:
        return TIcon::Copy;
    case TCaptureAction::caSave:
        return TIcon::Save;
    case TCaptureAction::caCancel:
    case TCaptureAction::caNone:
        break;
    }
    return TIcon::Cancel;
}

// OverlayLook fills this by position, so reordering the members means reordering both of its
// colour lists.
struct TOverlayLook {
    QColor Pane;
    QColor Text;
    QColor Border;
    QColor Hover;
    QColor Pressed;
};

// The faces of the panes: light on a light desktop, dark on a dark one (the window colour is
// darker than its text).
TOverlayLook OverlayLook(const QPalette& APalette)
{
    // Equal lightness counts as a light desktop.
    const bool dark = APalette.color(QPalette::Window).lightness()
        < APalette.color(QPalette::WindowText).lightness();
    if (dark) {
        return {QColor(0x25, 0x28, 0x2c, 0xf0), QColor(0xe6, 0xe8, 0xeb), QColor(0x4a, 0x52, 0x5c),
                QColor(0x34, 0x3b, 0x44), QColor(0x23, 0x41, 0x5f)};
    }
    return {QColor(0xff, 0xff, 0xff, 0xf0), QColor(0x1f, 0x23, 0x28), QColor(0xb8, 0xc3, 0xcf),
            QColor(0xe3, 0xed, 0xf8), QColor(0xc9, 0xdb, 0xef)};
}

// A pane: a rounded face with a thin border.
void PaintPane(QPainter& APainter, const QRect& ARect, const TOverlayLook& ALook)
{
    // Saved and restored because the crosshair, frames and texts drawn later rely on the painter's
    // own settings, without antialiasing.
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setPen(QPen(ALook.Border, 1));
    APainter.setBrush(ALook.Pane);
    // A 1 px pen is centred on its path; the half pixel inset puts it on whole pixels and keeps
    // the border within ARect, the area that gets repainted.
    APainter.drawRoundedRect(QRectF(ARect).adjusted(0.5, 0.5, -0.5, -0.5), PaneRadius, PaneRadius);
    APainter.restore();
}

// The frame of ARect, AWidth wide on each side of its edge: what its border repaints.
QRegion Ring(const QRect& ARect, int AWidth)
{
    // Without this check an empty rectangle would grow into a real one: a null QRect widened by 2
    // on each side is 4 x 4.
    if (ARect.isEmpty()) {
        return QRegion();
    }
    // When ARect is too small to have an inside, the subtracted region is empty and the whole
    // outer rectangle remains.
    return QRegion(ARect.adjusted(-AWidth, -AWidth, AWidth, AWidth))
        - QRegion(ARect.adjusted(AWidth, AWidth, -AWidth, -AWidth));
}

QImage Dimmed(const QImage& AImage)
{
    // Works on a copy, since the original image is still needed undimmed. Its pixel size must stay
    // the same: PaintSnapshot reads both images with one source rectangle.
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
    // Right and bottom are the last column and row inside ARect: left 100 and width 200 give right
    // 299 and midX 199.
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

// FScreens and FBounds are read from FSnapshot, as ASnapshot has been moved from by then, and
// FSelection needs both of them. Members are initialised in the order of their declaration, so the
// class has to declare them in this order.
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
    // One dimmed image per part, in the order of Parts(), because PaintSnapshot uses the same
    // index for both lists. Dimming once here spares a blend on each repaint.
    for (const TScreenPart& part : FSnapshot.Parts()) {
        FDimmed.append(Dimmed(part.Image));
    }
    // Texts handed to Qt are built on the heap: literal data would vanish with the library.
    setObjectName(QString::fromLatin1("GrabwireCaptureOverlay"));
    // Qt no longer clears the background, so a repaint has to begin with the snapshot or old
    // decorations would stay visible.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves must arrive with no button held too: the crosshair, the magnifier and the lit window
    // follow the bare pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Puts the widget's origin at FBounds.topLeft(), the offset that DesktopPoint and paintEvent
    // count on.
    setGeometry(FBounds);
    UpdateCursorShape();
}

TCaptureAction TCaptureOverlay::Exec()
{
    // A Wayland client cannot place its window: full screen puts it over the screen instead, the
    // one where the desktop's coordinates begin, as the painting and the pointer assume.
    if (QtOnWayland()) {
        // Makes the native window before it is shown, so that windowHandle() exists and the screen
        // can be chosen in time.
        create();
        if (QScreen* first = QGuiApplication::screenAt(FBounds.topLeft());
            first != nullptr && windowHandle() != nullptr) {
            windowHandle()->setScreen(first);
        }
        showFullScreen();
    } else {
        show();
    }
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    // If Finish has already run while the window was being shown, its callback is spent and a loop
    // started now would have nothing to quit it.
    if (FAction == TCaptureAction::caNone) {
        QEventLoop loop;
        // The lambda refers to two locals of this block, so FOnFinished gets its former callback
        // back before they go out of scope. That callback still runs, ahead of the quit.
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
    // The default bar has empty rectangles, which paint nothing, add nothing to a region and
    // contain no point; callers can use it without asking first.
    if (!BarVisible()) {
        return TActionBar();
    }
    const QSize button = ButtonSize();
    // Save and cancel show their icons only; their tooltips give their names and keys.
    return LayoutActionBar(FSelection.Selection(), ScreenOfSelection(), button,
                           QSize(button.height(), button.height()));
}

QImage TCaptureOverlay::SelectedImage() const
{
    // Taken from the snapshot, not from the screen, so dimming, frame and handles are not in it.
    // Finish leaves the selection alone, so this can be called once Exec has returned.
    return FSnapshot.Crop(FSelection.Selection());
}

QRect TCaptureOverlay::HoverArea() const
{
    // Windows light up only before a selection is begun; from then on the area is empty.
    if (FSelection.State() != TSelectionState::ssNone) {
        return QRect();
    }
    return FSelection.AreaAt(FCursor);
}

// Returns a reference into FTexts, valid as long as the overlay. caNone shares the cancel text,
// which is why ToolTipAt sorts it out beforehand.
const QString& TCaptureOverlay::TextOf(TCaptureAction AAction) const
{
    switch (AAction) {
    case TCaptureAction::caEdit:
        return FTexts.Edit;
    case TCaptureAction::caUpload:
        return FTexts.Upload;
    case TCaptureAction::caCopy:
        return FTexts.Copy;
    case TCaptureAction::caSave:
        return FTexts.Save;
    case TCaptureAction::caCancel:
    case TCaptureAction::caNone:
        break;
    }
    return FTexts.Cancel;
}

QString TCaptureOverlay::ToolTipAt(const QPoint& APoint) const
{
    const TCaptureAction action
        = BarVisible() ? ActionBar().ActionAt(APoint) : TCaptureAction::caNone;
    if (action == TCaptureAction::caNone) {
        return QString();
    }
    // Passing both texts to one arg() call fills the places in a single pass, so a "%1" inside a
    // text is not replaced in turn. A text "Copy" gives "Copy (Ctrl+C)".
    return QStringLiteral("%1 (%2)").arg(TextOf(action), KeyTextOf(action));
}

QPoint TCaptureOverlay::DesktopPoint(const QPointF& AWidgetPoint) const
{
    // With a screen to the left of the main one, FBounds may start at (-1920, 0); the widget point
    // (10, 20) is then (-1910, 20) on the desktop.
    return AWidgetPoint.toPoint() + FBounds.topLeft();
}

bool TCaptureOverlay::BarVisible() const
{
    // The bar stays away while a selection is being dragged out or resized, so it neither chases
    // the pointer nor catches the release.
    return FSelection.State() == TSelectionState::ssSelected && FSelection.HasSelection();
}

bool TCaptureOverlay::CrosshairVisible() const
{
    return FSelection.State() == TSelectionState::ssNone
        || FSelection.State() == TSelectionState::ssDragging;
}

bool TCaptureOverlay::MagnifierVisible() const
{
    // Resizing places an edge just as dragging does, so it gets the magnifier although it has no
    // crosshair.
    return FOptions.ShowZoomTool
        && (CrosshairVisible() || FSelection.State() == TSelectionState::ssResizing);
}

QSize TCaptureOverlay::ButtonSize() const
{
    const QFontMetrics metrics = fontMetrics();
    // The three buttons share the width of the widest text. For a text 60 wide and a font 17 high
    // the size is 60 + 16 + 8 + 24 = 108 by 17 + 16 = 33.
    int width = 0;
    for (const QString* text : {&FTexts.Edit, &FTexts.Upload, &FTexts.Copy}) {
        width = std::max(width, metrics.horizontalAdvance(*text));
    }
    // The icon before the text; padding on the 4 px grid: 12 at the sides, 8 above and below.
    return QSize(width + IconSize + IconGap + 24, std::max(metrics.height(), IconSize) + 16);
}

QRect TCaptureOverlay::ScreenOfSelection() const
{
    const QRect selection = FSelection.Selection();
    // Judged by the middle of the bottom edge, since the bar goes below the selection first. A
    // selection across two screens thus has its bar on the one holding that point.
    return ScreenAt(FScreens, QPoint(selection.center().x(), selection.bottom()), FBounds);
}

QString TCaptureOverlay::SizeText() const
{
    const QRect selection = FSelection.Selection();
    // Shows image pixels, not desktop units: at a ratio of 1.5 a selection of 200 x 100 reads 300
    // × 150.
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
    // The padding is 8 at each side and 4 above and below, because PaintSizePane centres the text
    // in the pane.
    const QSize text(metrics.horizontalAdvance(SizeText()) + 16, metrics.height() + 8);
    return SizePaneRect(FSelection.Selection(), text, ScreenOfSelection());
}

QRect TCaptureOverlay::HintRect() const
{
    if (FSelection.State() != TSelectionState::ssNone) {
        return QRect();
    }
    // Follows the pointer, so the hint changes screens with it.
    const QRect screen = ScreenAt(FScreens, FCursor, FBounds);
    const QFontMetrics metrics = fontMetrics();
    const QSize size(metrics.horizontalAdvance(FTexts.Hint) + 24, metrics.height() + 16);
    return QRect(QPoint(screen.center().x() - size.width() / 2, screen.top() + 16), size);
}

QRegion TCaptureOverlay::Decorations() const
{
    // Whatever is painted over the snapshot and depends on the state has to be covered here, in
    // desktop coordinates. A decoration that paints outside this region leaves traces behind when
    // it moves or goes.
    QRegion region;
    const QRect selection = FSelection.Selection();
    if (!selection.isEmpty()) {
        // The inside is included as well, as it turns from dimmed to undimmed. Handles are centred
        // on the edge and reach about half their size beyond it, well within this margin.
        region += selection.adjusted(-HandleSize, -HandleSize, HandleSize, HandleSize);
    }
    if (CrosshairVisible()) {
        region += QRect(FBounds.left(), FCursor.y(), FBounds.width(), 1);
        region += QRect(FCursor.x(), FBounds.top(), 1, FBounds.height());
    }
    if (MagnifierVisible()) {
        // The 2 px are the two border lines that PaintMagnifier draws around the target.
        region += MagnifierRect(FCursor, ScreenAt(FScreens, FCursor, FBounds), MagnifierSize)
                      .adjusted(-2, -2, 2, 2);
    }
    // The lit window's border; its inside is repainted only when another window is lit.
    region += Ring(HoverArea(), HoverBorder);
    region += SizePane();
    const TActionBar bar = ActionBar();
    region += bar.Bar;
    region += bar.Side;
    region += HintRect();
    return region;
}

template <class F> void TCaptureOverlay::Change(F&& AChange)
{
    // Any change to FSelection or FCursor that shows must happen inside AChange: the old region
    // can be worked out only while the old state still stands.
    const QRegion before = Decorations();
    const QRect hoverBefore = HoverArea();
    AChange();
    QRegion changed = before | Decorations();
    const QRect hoverAfter = HoverArea();
    // Decorations holds just the ring of the lit window. When another one is lit, both insides
    // swap between dimmed and undimmed and need a full repaint.
    if (hoverAfter != hoverBefore) {
        changed += hoverBefore;
        changed += hoverAfter;
    }
    // update() expects widget coordinates.
    update(changed.translated(-FBounds.topLeft()));
    UpdateCursorShape();
}

void TCaptureOverlay::Finish(TCaptureAction AAction)
{
    // The first action wins. A close event that comes after a choice cannot turn it into a cancel,
    // and the callback runs once.
    if (FAction != TCaptureAction::caNone) {
        return;
    }
    // Set ahead of hide() and the callback, so that a nested call returns at the check above and
    // the callback finds the result in place.
    FAction = AAction;
    if (FKeyboardGrabbed) {
        releaseKeyboard();
        FKeyboardGrabbed = false;
    }
    hide();
    // Comes last, as under Exec this ends the loop.
    if (FOnFinished) {
        FOnFinished();
    }
}

void TCaptureOverlay::UpdateCursorShape()
{
    Qt::CursorShape shape = Qt::CrossCursor;
    // Buttons are asked first, because the bar can lie inside the selection, where the hit test
    // would report a zone of its own.
    if (BarVisible() && ActionBar().ActionAt(FCursor) != TCaptureAction::caNone) {
        shape = Qt::PointingHandCursor;
    } else {
        // While dragging, the pointer sits on a corner of the growing selection; hzNone keeps the
        // cross instead of a resize arrow.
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
    // Runs after each change, thus on each mouse move; the comparison avoids setting the same
    // cursor over and over.
    if (cursor().shape() != shape) {
        setCursor(shape);
    }
}

void TCaptureOverlay::mousePressEvent(QMouseEvent* AEvent)
{
    const QPoint point = DesktopPoint(AEvent->position());
    if (AEvent->button() == Qt::RightButton) {
        // The right button goes back one step at a time: it drops the selection first and cancels
        // when there is none.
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
        // A press on a button is only remembered; the action runs on release. Returning here keeps
        // the press from starting a new drag or moving the selection under the bar.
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
    // One path for hovering and dragging: FSelection is told of the point in both cases and tells
    // them apart by its state.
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
        // Cleared before anything else, so letting go outside the button drops the press, and the
        // next release is treated as a normal one.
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
    // Qt delivers the second press of a quick pair as a double click instead of a press; passing
    // it on keeps fast clicks working.
    mousePressEvent(AEvent);
}

void TCaptureOverlay::keyPressEvent(QKeyEvent* AEvent)
{
    const TCaptureAction action = ActionForKey(AEvent->key(), AEvent->modifiers());
    // Esc is handled apart from the others because it needs no selection.
    if (action == TCaptureAction::caCancel) {
        Finish(action);
        return;
    }
    if (action != TCaptureAction::caNone) {
        // Without a finished selection there is nothing to edit, copy, upload or save; the key is
        // swallowed.
        if (BarVisible()) {
            Finish(action);
        }
        return;
    }
    const QPoint step = NudgeForKey(AEvent->key());
    if (!step.isNull()) {
        const bool resize = AEvent->modifiers().testFlag(Qt::ShiftModifier);
        Change([this, step, resize] {
            // Without a selection the first arrow takes what a click under the pointer would, so
            // the keyboard alone can select (where no pointer reaches the overlay, too).
            if (FSelection.State() == TSelectionState::ssNone) {
                // A press and a release at one point act as a click. The return then keeps this
                // first arrow from also nudging the new selection.
                FSelection.Press(FCursor);
                FSelection.Release(FCursor);
                return;
            }
            FSelection.Nudge(step.x(), step.y(), resize);
        });
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

bool TCaptureOverlay::event(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(AEvent);
        const QPoint point = DesktopPoint(help->pos());
        const QString tip = ToolTipAt(point);
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            // The rectangle is in widget coordinates, hence the shift back from the desktop; Qt
            // hides the tip when the pointer leaves it.
            QToolTip::showText(
                help->globalPos(), tip, this,
                ActionBar().ButtonOf(ActionBar().ActionAt(point)).translated(-FBounds.topLeft()));
        }
        // Handled here in either case, so QWidget does not go on to show a tip of its own.
        return true;
    }
    return QWidget::event(AEvent);
}

void TCaptureOverlay::closeEvent(QCloseEvent* AEvent)
{
    // Closing the window from outside counts as a cancel; without this Exec would keep waiting in
    // its loop.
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
    // From here on the helpers draw in desktop coordinates.
    painter.translate(-FBounds.topLeft());
    const QRect exposed = AEvent->rect().translated(FBounds.topLeft());
    // The order is the stacking: the snapshot covers what was there, the bar lies above the
    // selection and its handles, and the magnifier comes on top. Qt clips the painter to the
    // exposed region, so only the snapshot, the costly part, is cut to it by hand.
    PaintSnapshot(painter, exposed);
    PaintHoverArea(painter);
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
    // The selection, or the window a click would select, shows undimmed.
    const QRect selection
        = (FSelection.HasSelection() ? FSelection.Selection() : HoverArea()) & AArea;
    const QList<TScreenPart>& parts = FSnapshot.Parts();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const TScreenPart& part = parts[i];
        const qreal ratio = part.Image.devicePixelRatio();
        // Two layers for each screen: the dimmed image over the exposed area, then the original
        // over the part to be shown undimmed.
        for (const auto& [area, image] :
             {std::pair{AArea, &FDimmed[i]}, std::pair{selection, &part.Image}}) {
            // Cutting to the screen lets an area that spans several be drawn piece by piece, each
            // with its own image and ratio.
            const QRect common = part.Geometry & area;
            if (common.isEmpty()) {
                continue;
            }
            const QPoint offset = common.topLeft() - part.Geometry.topLeft();
            // The source counts image pixels. On a screen at (1920, 0) with ratio 2, a 100 x 40
            // piece at (2020, 50) has the offset (100, 50) and reads 200 x 80 pixels from (200,
            // 100).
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
    // drawRect with a 1 px pen reaches one pixel past the given width and height; taking 1 off
    // keeps the frame on the selection's own last column and row.
    APainter.drawRect(selection.adjusted(0, 0, -1, -1));
    // Handles appear once the first drag is over, since until then there is nothing to grab.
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
    // Decorations repaints strips 1 px thick for these lines, so a thicker pen needs thicker
    // strips there.
    APainter.drawLine(FBounds.left(), FCursor.y(), FBounds.left() + FBounds.width() - 1,
                      FCursor.y());
    APainter.drawLine(FCursor.x(), FBounds.top(), FCursor.x(),
                      FBounds.top() + FBounds.height() - 1);
}

void TCaptureOverlay::PaintHoverArea(QPainter& APainter) const
{
    const QRect area = HoverArea();
    if (area.isEmpty()) {
        return;
    }
    APainter.save();
    APainter.setPen(QPen(SelectionColor, HoverBorder, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    APainter.setBrush(Qt::NoBrush);
    // A 2 px pen centred 1 px inside the edge fills the outer two pixels of the area and does not
    // spill over it.
    APainter.drawRect(QRectF(area).adjusted(1, 1, -1, -1));
    APainter.restore();
}

void TCaptureOverlay::PaintMagnifier(QPainter& APainter) const
{
    const QRect target
        = MagnifierRect(FCursor, ScreenAt(FScreens, FCursor, FBounds), MagnifierSize);
    // The number of magnified pixels per side. A size of 120 at zoom 8 would give 15, with 7 on
    // either side of the pointer's pixel.
    const int cells = MagnifierSize / MagnifierZoom;
    const QRect source(FCursor - QPoint(cells / 2, cells / 2), QSize(cells, cells));
    const QImage zoomed = FSnapshot.Crop(source);
    const TOverlayLook look = OverlayLook(palette());
    APainter.save();
    // Smoothing is off so that magnified pixels keep hard edges and match the grid.
    APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    APainter.drawImage(QRectF(target), zoomed, QRectF(zoomed.rect()));
    // The pixel grid: a faint line between the magnified pixels.
    const int cell = target.width() / cells;
    APainter.setPen(QPen(QColor(0x80, 0x80, 0x80, 0x60), 1));
    // Starts at 1 because the outer edge belongs to the border.
    for (int i = 1; i < cells; ++i) {
        const int x = target.left() + i * cell;
        const int y = target.top() + i * cell;
        APainter.drawLine(x, target.top(), x, target.bottom());
        APainter.drawLine(target.left(), y, target.right(), y);
    }
    // The pixel under the pointer, in the accent colour.
    APainter.setPen(QPen(SelectionColor, 2));
    APainter.setBrush(Qt::NoBrush);
    // source begins cells / 2 before the pointer, so the pointer's pixel has that same index here:
    // with 15 cells of 8 px it lies 56 px in.
    APainter.drawRect(
        QRect(target.topLeft() + QPoint(cells / 2 * cell, cells / 2 * cell), QSize(cell, cell)));
    // The border: the pane's edge outside, the accent inside it.
    APainter.setPen(QPen(look.Border, 1));
    // Ends at +1, not +2, because drawRect adds a pixel at the right and bottom; the line is thus
    // 2 px out on all four sides.
    APainter.drawRect(target.adjusted(-2, -2, 1, 1));
    APainter.setPen(QPen(SelectionColor, 1));
    APainter.drawRect(target.adjusted(-1, -1, 0, 0));
    APainter.restore();
}

void TCaptureOverlay::PaintSizePane(QPainter& APainter) const
{
    const QRect pane = SizePane();
    if (pane.isEmpty()) {
        return;
    }
    const TOverlayLook look = OverlayLook(palette());
    PaintPane(APainter, pane, look);
    APainter.setPen(look.Text);
    APainter.drawText(pane, Qt::AlignCenter, SizeText());
}

void TCaptureOverlay::PaintButtons(QPainter& APainter, const QRect& AGroup, const QRect* AButtons,
                                   const TCaptureAction* AActions, size_t ACount) const
{
    // AButtons and AActions run in parallel, and both must hold at least ACount entries.
    const TOverlayLook look = OverlayLook(palette());
    PaintPane(APainter, AGroup, look);
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = 0; i < ACount; ++i) {
        const QRect& button = AButtons[i];
        const TCaptureAction action = AActions[i];
        // The main action (edit) wears the accent; the others light up under the pointer and
        // darken while pressed.
        const bool pressed = FPressedButton == action && button.contains(FCursor);
        const bool hot = button.contains(FCursor);
        QColor face = Qt::transparent;
        QColor text = look.Text;
        if (action == TCaptureAction::caEdit) {
            face = pressed ? SelectionColor.darker(130)
                           : (hot ? SelectionColor.lighter(115) : SelectionColor);
            text = Qt::white;
        } else if (pressed) {
            face = look.Pressed;
        } else if (hot) {
            face = look.Hover;
        }
        APainter.setPen(Qt::NoPen);
        APainter.setBrush(face);
        APainter.drawRoundedRect(QRectF(button), ButtonRadius, ButtonRadius);
        // The icon, then the text (the side group shows its icons only), centred together.
        const bool withText = std::find(ActionBarActions.begin(), ActionBarActions.end(), action)
            != ActionBarActions.end();
        const QString& label = TextOf(action);
        // A label 60 wide takes 16 + 8 + 60 = 84, which leaves 12 at each side of a button 108
        // wide, the padding of ButtonSize. Shorter labels get more.
        const int width
            = IconSize + (withText ? IconGap + APainter.fontMetrics().horizontalAdvance(label) : 0);
        const QRect icon(button.left() + (button.width() - width) / 2,
                         button.top() + (button.height() - IconSize) / 2, IconSize, IconSize);
        const QPixmap picture
            = GrabwireIconPixmap(IconOf(action), icon.size(), devicePixelRatioF(), text);
        APainter.drawPixmap(icon, picture);
        if (withText) {
            APainter.setPen(text);
            // QRect::right() is the last column inside, hence the + 1; the width then runs to the
            // button's own last column.
            APainter.drawText(QRect(icon.right() + 1 + IconGap, button.top(),
                                    button.right() - icon.right() - IconGap, button.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, label);
        }
    }
    APainter.restore();
}

void TCaptureOverlay::PaintActionBar(QPainter& APainter) const
{
    const TActionBar bar = ActionBar();
    // Both groups are laid out together, so an empty bar means there is no side group either.
    if (bar.Bar.isEmpty()) {
        return;
    }
    PaintButtons(APainter, bar.Bar, bar.Buttons.data(), ActionBarActions.data(),
                 bar.Buttons.size());
    PaintButtons(APainter, bar.Side, bar.SideButtons.data(), SideBarActions.data(),
                 bar.SideButtons.size());
}

void TCaptureOverlay::PaintHint(QPainter& APainter) const
{
    const QRect hint = HintRect();
    if (hint.isEmpty()) {
        return;
    }
    const TOverlayLook look = OverlayLook(palette());
    PaintPane(APainter, hint, look);
    // Set after PaintPane, which restores the painter and with it the former pen.
    APainter.setPen(look.Text);
    APainter.drawText(hint, Qt::AlignCenter, FTexts.Hint);
}

} // namespace grabwire
