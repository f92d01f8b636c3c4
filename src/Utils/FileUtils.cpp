#include "Utils/FileUtils.h"

#include "Utils/Exceptions.h"

#include <QSaveFile>

namespace grabwire {

void WriteFileAtomic(const QString& AFileName, const QByteArray& AData,
                     QFileDevice::Permissions APermissions)
{
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EInOutError(
            QStringLiteral("Cannot create file \"%1\": %2").arg(AFileName, file.errorString()));
    }
    file.setPermissions(APermissions);
    if (file.write(AData) != AData.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, reason));
    }
}

} // namespace grabwire
