#pragma once

#include <QString>

namespace grabwire {

class ILocalizer;

// The overlay's visible texts, from the program's localizer. A text the language file lacks
// falls back to the English one, so the bar never shows blank buttons.
struct TCaptureTexts {
    static constexpr int EditID = 2000;
    static constexpr int UploadID = 2001;
    static constexpr int CopyID = 2002;
    static constexpr int HintID = 2003;
    // The words of the edit window's save hint ("Save to file|Ctrl+S", its title taken) and of
    // the dialogs' cancel button.
    static constexpr int SaveID = 365;
    static constexpr int CancelID = 36;

    QString Edit = QStringLiteral("Edit");
    QString Upload = QStringLiteral("Upload");
    QString Copy = QStringLiteral("Copy");
    QString Save = QStringLiteral("Save to file");
    QString Cancel = QStringLiteral("Cancel");
    QString Hint = QStringLiteral("Drag to select an area, or click a window. Esc cancels.");

    // ALocalizer may be null (then the English texts stay).
    static TCaptureTexts From(ILocalizer* ALocalizer);
};

} // namespace grabwire
