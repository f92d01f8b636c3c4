#pragma once

#include <QPixmap>
#include <QScrollBar>

namespace grabwire {

// A scroll bar that paints from a picture it keeps while nothing about it changes. A window that
// opens with its bar where it was then shows the bar without drawing it again (the style's
// gradients are the dearest part of painting a list). Under the pointer, or while a mouse button
// is held, it paints live: the style's hover and press marks are the bar's own to track.
class TKeptScrollBar final : public QScrollBar {
public:
    explicit TKeptScrollBar(Qt::Orientation AOrientation, QWidget* AParent = nullptr);

    // How often the bar was drawn into its kept picture.
    int Drawings() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void sliderChange(SliderChange AChange) override;
    void changeEvent(QEvent* AEvent) override;

private:
    // What the picture shows, besides the look.
    struct TState {
        int Value = 0;
        int Minimum = 0;
        int Maximum = 0;
        int PageStep = 0;
        QSize Size;
        qreal PixelRatio = 1;
        bool Enabled = false;
        bool Active = false;
        bool Focus = false;
        bool Inverted = false;
        Qt::LayoutDirection Direction = Qt::LeftToRight;

        bool operator==(const TState&) const = default;
    };

    TState State() const;

    QPixmap FPicture;
    TState FPictureState;
    // The look changed since the picture was drawn.
    bool FOutdated = true;
    int FDrawings = 0;
};

} // namespace grabwire
