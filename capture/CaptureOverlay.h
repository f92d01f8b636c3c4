#pragma once

#include "CaptureLayout.h"
#include "CaptureTexts.h"
#include "Platform/ScreenGrab.h"
#include "RegionSelection.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

namespace grabwire {

struct TCaptureOptions {
    bool ShowZoomTool = true;
    bool ShowSizePane = true;
};

// The full-desktop overlay of a region capture: shows the frozen snapshot, dimmed outside the
// selection, and turns the user's mouse and keys into selection changes and the final action.
// The selection itself, the bar's layout and the key map live in their own classes; this widget
// only paints and wires events to them.
class TCaptureOverlay final : public QWidget {
public:
    static constexpr int MagnifierSize = 120;
    static constexpr int MagnifierZoom = 8;

    TCaptureOverlay(TScreenSnapshot ASnapshot, const QList<QRect>& AWindows,
                    const TCaptureOptions& AOptions, TCaptureTexts ATexts);

    // Shows the overlay over the whole desktop and runs until the user has chosen an action.
    TCaptureAction Exec();
    // Called once when the user has chosen an action (Exec uses it to end its loop).
    void SetOnFinished(std::function<void()> AOnFinished) { FOnFinished = std::move(AOnFinished); }

    TCaptureAction Action() const { return FAction; }
    const TRegionSelection& Region() const { return FSelection; }
    // The action bar as it is placed now (empty while it is hidden).
    TActionBar ActionBar() const;
    // The selected pixels in device pixels; null without a selection.
    QImage SelectedImage() const;
    // The window (or screen) a click would select now: lit while nothing is selected.
    QRect HoverArea() const;
    // The tooltip of the bar's button at APoint (desktop coordinates): its text and its key.
    QString ToolTipAt(const QPoint& APoint) const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool event(QEvent* AEvent) override;

private:
    QPoint DesktopPoint(const QPointF& AWidgetPoint) const;
    bool BarVisible() const;
    bool CrosshairVisible() const;
    bool MagnifierVisible() const;
    // Everything that is drawn over the plain snapshot, in desktop coordinates: what must be
    // repainted when the state changes.
    QRegion Decorations() const;
    // Runs AChange and repaints what it changed.
    template <class F> void Change(F&& AChange);
    void Finish(TCaptureAction AAction);
    void UpdateCursorShape();
    QSize ButtonSize() const;
    QRect ScreenOfSelection() const;

    void PaintSnapshot(QPainter& APainter, const QRect& AArea) const;
    void PaintSelection(QPainter& APainter) const;
    void PaintHoverArea(QPainter& APainter) const;
    void PaintButtons(QPainter& APainter, const QRect& AGroup, const QRect* AButtons,
                      const TCaptureAction* AActions, size_t ACount) const;
    void PaintCrosshair(QPainter& APainter) const;
    void PaintMagnifier(QPainter& APainter) const;
    void PaintSizePane(QPainter& APainter) const;
    void PaintActionBar(QPainter& APainter) const;
    void PaintHint(QPainter& APainter) const;
    QRect HintRect() const;
    QString SizeText() const;
    const QString& TextOf(TCaptureAction AAction) const;
    QRect SizePane() const;

    TScreenSnapshot FSnapshot;
    QList<QImage> FDimmed; // the snapshot's screens, darkened, in the same order
    QList<QRect> FScreens;
    QRect FBounds;
    TCaptureOptions FOptions;
    TCaptureTexts FTexts;
    TRegionSelection FSelection;
    QPoint FCursor;
    TCaptureAction FAction = TCaptureAction::caNone;
    TCaptureAction FPressedButton = TCaptureAction::caNone;
    bool FKeyboardGrabbed = false;
    std::function<void()> FOnFinished;
};

} // namespace grabwire
