#include "Logic/ForwardedArguments.h"

#include "Utils/Logger.h"

#include <QFileInfo>

namespace grabwire {

TForwardedRequest ClassifyForwardedArguments(const QStringList& ALines)
{
    TForwardedRequest request;
    for (const QString& line : ALines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && QFileInfo::exists(trimmed)) {
            request.Files.append(line);
        } else if (trimmed.contains(QStringLiteral("//app"))) {
            const QString key = trimmed.mid(trimmed.lastIndexOf(u'=') + 1);
            VxLog(QStringLiteral("AppLogin: Key=\"%s\""), {key});
            request.LoginKeys.append(key);
        } else {
            VxLog(QStringLiteral("TGRWDropBoxForm.WMSendToProcess: File not exists \"%s\""),
                  {line});
        }
    }
    return request;
}

} // namespace grabwire
