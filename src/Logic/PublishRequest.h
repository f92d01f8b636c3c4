#pragma once

#include "Intf/UploadOutcome.h"

#include <QString>

#include <functional>

namespace grabwire {

// What a publish command does with what it captured: as the InstantUpload setting says, or
// what the command asked for this once.
enum class TPublishMode {
    pmSettings,
    pmUpload,
    pmEdit,
    pmCopy,
};

// How a command ended: the link of its upload, or why there is none.
struct TCommandResult {
    TUploadOutcome Outcome = uoFailed;
    QString Link;
    QString Reason;
};

// Told once, on the main thread, when the command's upload has ended (or it started none).
using TCommandReport = std::function<void(const TCommandResult& AResult)>;

struct TPublishRequest {
    TPublishMode Mode = TPublishMode::pmSettings;
    TCommandReport Report;
};

} // namespace grabwire
