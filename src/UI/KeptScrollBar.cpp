#include "UI/KeptScrollBar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace grabwire {

TKeptScrollBar::TKeptScrollBar(Qt::Orientation AOrientation, QWidget* AParent)
    : QScrollBar(AOrientation, AParent)
{
}

int TKeptScrollBar::Drawings() const
{
    return FDrawings;
}

TKeptScrollBar::TState TKeptScrollBar::State() const
{
    return {value(),          minimum(),
            maximum(),        pageStep(),
            size(),           devicePixelRatio(),
            isEnabled(),      isActiveWindow(),
            hasFocus(),       invertedAppearance(),
            layoutDirection()};
}

void TKeptScrollBar::paintEvent(QPaintEvent* AEvent)
{
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::paintEvent(AEvent);
        return;
    }
    const TState state = State();
    if (FOutdated || FPicture.isNull() || state != FPictureState) {
        // As the bar paints itself with no part under the pointer or pressed.
        QPixmap picture((QSizeF(state.Size) * state.PixelRatio).toSize());
        picture.setDevicePixelRatio(state.PixelRatio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SC_None;
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        painter.end();
        FPicture = std::move(picture);
        FPictureState = state;
        FOutdated = false;
        ++FDrawings;
    }
    QPainter(this).drawPixmap(0, 0, FPicture);
}

void TKeptScrollBar::sliderChange(SliderChange AChange)
{
    FOutdated = true;
    QScrollBar::sliderChange(AChange);
}

void TKeptScrollBar::changeEvent(QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::LayoutDirectionChange:
        FOutdated = true;
        break;
    default:
        break;
    }
    QScrollBar::changeEvent(AEvent);
}

} // namespace grabwire
