#include "Platform/SendToFile.h"

#include "Platform/FileLock.h"
#include "Utils/Exceptions.h"

#include <QFile>

namespace grabwire {

namespace {

// The lock lives apart from the data file, which the reader deletes.
QString LockFileName(const QString& AFileName)
{
    return AFileName + QStringLiteral(".lock");
}

} // namespace

QString SendToFileName(const QString& ATempFolder)
{
    return ATempFolder + QStringLiteral("SendtTo.txt");
}

void AppendForwardedArguments(const QString& AFileName, const QStringList& AArgs)
{
    QByteArray data;
    for (const QString& arg : AArgs) {
        data += arg.toUtf8() + "\r\n";
    }
    const TFileLock lock(LockFileName(AFileName), true);
    QFile file(AFileName);
    if (!lock.Locked() || !file.open(QIODevice::WriteOnly | QIODevice::Append)
        || file.write(data) != data.size() || !file.flush()) {
        throw EInOutError(
            QStringLiteral("Cannot write \"%1\": %2").arg(AFileName, file.errorString()));
    }
}

QStringList TakeForwardedArguments(const QString& AFileName)
{
    const TFileLock lock(LockFileName(AFileName), true);
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    file.close();
    file.remove();

    QStringList lines = QString::fromUtf8(data).split(QStringLiteral("\r\n"));
    // Every line, the last included, ends with CR LF: the text after the last one is not a line.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

} // namespace grabwire
