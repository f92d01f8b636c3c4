#pragma once

#include "UI/ImageEditor/GraphicObj.h"

#include <QCursor>
#include <QPixmap>
#include <QString>

#include <cstdint>

namespace grabwire {

// The resource name of a tool's cursor ("CUR_Line2"); empty for tools that use a standard one.
QString ToolCursorName(TGraphic ATool, uint8_t ASize);
// The picture of a tool's cursor at a size index 1 to 3, drawn here: a cross at the hot spot and
// the tool's sign beside it, its lines as thick as the tool draws them (within reason).
QPixmap ToolCursorPixmap(TGraphic ATool, uint8_t ASize);
QCursor ToolCursor(TGraphic ATool, uint8_t ASize);

} // namespace grabwire
