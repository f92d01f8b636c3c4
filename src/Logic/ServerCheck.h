#pragma once

#include "Intf/Config.h"

#include <QString>

namespace grabwire {

// What the settings window's server check tries, as the user typed it.
struct TServerCheckFields {
    QString Address; // host, optionally with ":port"
    bool Passive = true;
    QString UserName;
    QString Password;
    QString Folder;
};

enum class TServerCheckStep { Success, ConnectFailed, FolderFailed };

struct TServerCheckResult {
    TServerCheckStep Step = TServerCheckStep::Success;
    // The client's error text when a step failed.
    QString Error;
};

// Logs into the FTP server of AFields (through the proxy of AConfig when it is active, with a
// three-second connect time-out) and changes into its folder. Any thread; never raises.
TServerCheckResult CheckFtpServer(IConfig& AConfig, const TServerCheckFields& AFields);

} // namespace grabwire
