#pragma once

#include <QImage>
#include <QString>

namespace grabwire {

class ILocalizer;

// The file types the overlay's save offers, as the edit window's save does.
inline constexpr const char* SaveFilters = "Png (*.png);;Jpeg (*.jpg);;Bitmap (*.bmp)";

// AFileName with the extension of the chosen filter when it has none (PNG by default).
QString WithChosenSuffix(const QString& AFileName, const QString& AFilter);

// Writes APicture to AFileName in the format of its extension, completely or not at all.
bool WritePicture(const QImage& APicture, const QString& AFileName);

// Asks the user where to save APicture and saves it there; a failure is told in a message box
// (with the localizer's text when there is one). False when nothing was saved.
bool AskAndSavePicture(const QImage& APicture, ILocalizer* ALocalizer);

} // namespace grabwire
