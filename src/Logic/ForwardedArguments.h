#pragma once

#include "Logic/CommandLine.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace grabwire {

// What the lines of the forwarded-arguments file ask for: existing files and folders to publish
// as one set (in their order, each line as it stands), social sign-in keys and the commands of
// the command line (each with its paths). Lines that are none of these are logged and dropped.
struct TForwardedRequest {
    QStringList Files;
    QStringList LoginKeys;
    std::vector<TForwardedCommand> Commands;
};

TForwardedRequest ClassifyForwardedArguments(const QStringList& ALines);

} // namespace grabwire
