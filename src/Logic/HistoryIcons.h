#pragma once

#include <QString>

namespace grabwire {

// Writes the history's stand-in thumbnails ("_Arch.png", "_Group.png", "_Text.png",
// "_Other.png") into the history folder under APathAppData where they are missing. Each
// failure is logged and the next icon follows.
void ExtractHistoryIcons(const QString& APathAppData);

} // namespace grabwire
