#pragma once

#include "Intf/Config.h"
#include "Utils/Exceptions.h"

#include <QPoint>
#include <QString>

#include <optional>

namespace grabwire {

// An integer value of the old settings that is missing or is not a decimal number.
GRABWIRE_DECLARE_EXCEPTION(ELegacySettingsError, Exception)

// What the take-over of the old settings did.
struct TLegacyImportResult {
    // The old settings were there and were read, in full or up to an error.
    bool Imported = false;
    // An error ended the reading early (it was logged); the values taken until then stay.
    bool Failed = false;
    // The drop zone's position taken over ("Left", "Top"), as the settings now hold it; the
    // window is to be moved there.
    std::optional<QPoint> DropBoxPos;
};

// The old generation's settings: the user's "Grabwire.conf" of the configuration folder
// ($XDG_CONFIG_HOME, default ~/.config), an INI file whose values are in its [General] group.
QString LegacySettingsFileName();

// Takes the old settings over into AConfig once: only while the settings file (FileName of
// AConfig) does not exist yet and the old file does. Nothing is saved here; the values reach the
// settings file with its next save. Errors are logged, never raised.
TLegacyImportResult ImportLegacySettings(IConfig& AConfig);
TLegacyImportResult ImportLegacySettings(IConfig& AConfig, const QString& ALegacyFile);

} // namespace grabwire
