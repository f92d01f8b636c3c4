#pragma once

#include <QString>
#include <QStringList>

namespace grabwire {

// What the lines of the forwarded-arguments file ask for: existing files and folders to publish
// as one set (in their order, each line as it stands) and social sign-in keys. Lines that are
// neither are logged and dropped.
struct TForwardedRequest {
    QStringList Files;
    QStringList LoginKeys;
};

TForwardedRequest ClassifyForwardedArguments(const QStringList& ALines);

} // namespace grabwire
