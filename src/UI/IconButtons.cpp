/*
 * Puts palette-coloured icons on buttons and derives accessible names from hint texts.
 */
#include "UI/IconButtons.h"

#include <QPalette>
#include <QPointer>

namespace grabwire {

void SetButtonIcon(QAbstractButton& AButton, TIcon AIcon, QSize ASize, TIconInk AInk)
{
    // The colour callback can outlive the button, so it holds a QPointer, which turns null when
    // the button is destroyed.
    QPointer<QAbstractButton> button(&AButton);
    AButton.setIcon(GrabwireIcon(AIcon, [button, AInk](QIcon::Mode AMode, QIcon::State AState) {
        if (!button) {
            return QColor();
        }
        const QPalette& palette = button->palette();
        if (AMode == QIcon::Disabled) {
            return palette.color(QPalette::Disabled, QPalette::ButtonText);
        }
        // Disabled is tested first, so a checked but disabled button still shows the greyed
        // colour.
        if (AState == QIcon::On && AInk == TIconInk::HighlightWhenChecked) {
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        }
        return palette.color(QPalette::Active, QPalette::ButtonText);
    }));
    AButton.setIconSize(ASize);
}

void NameFromHint(QWidget& AControl, const QString& AHint)
{
    const QString title = AHint.section(u'|', 0, 0).trimmed();
    if (!title.isEmpty()) {
        AControl.setAccessibleName(title);
    }
}

} // namespace grabwire
