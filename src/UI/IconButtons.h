#pragma once

#include "Utils/Icons.h"

#include <QAbstractButton>
#include <QSize>
#include <QString>

namespace grabwire {

// How an icon on a button takes its colour: always the button's text colour, or the palette's
// highlighted text while the button is checked (buttons whose checked face is the accent).
enum class TIconInk { ButtonText, HighlightWhenChecked };

// Shows AIcon on AButton at ASize (logical pixels), beside or in place of its text. The icon is
// drawn in the button's own text colour (as its style sheet sets it, greyed when disabled), read at
// each paint, so it follows the light and dark looks.
void SetButtonIcon(QAbstractButton& AButton, TIcon AIcon, QSize ASize = QSize(20, 20),
                   TIconInk AInk = TIconInk::ButtonText);

// A button that shows only an icon is named for screen readers by the title of its hint (the
// text up to the first "|").
void NameFromHint(QWidget& AControl, const QString& AHint);

} // namespace grabwire
