#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace grabwire {

// What breaks the style book's rules in a shown window: text smaller than the desktop's default
// size less one point, and labels (check boxes, radio buttons) whose text does not fit their
// place. One line per fault, naming the widget by its object path; empty when all is well.
QStringList StyleFaults(const QWidget& AWindow);

// Keeps AFileName up to date with a line "window NAME: shown" for every window the program has
// shown and a line "window NAME: FAULT" for every fault its widgets showed when last painted.
// The screenshot run reads it.
void InstallStyleAudit(const QString& AFileName);

} // namespace grabwire
