#include "Platform/SendToFile.h"

#include "Platform/FileLock.h"
#include "Utils/Exceptions.h"
#include "Utils/FileUtils.h"
#include "Utils/Logger.h"

#include <QFile>
#include <QFileInfo>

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
    if (!lock.Locked()) {
        throw EInOutError(QStringLiteral("Cannot lock \"%1\"").arg(AFileName));
    }
    AppendToRegularFile(AFileName, data);
}

QStringList TakeForwardedArguments(const QString& AFileName)
{
    const TFileLock lock(LockFileName(AFileName), true);
    const QFileInfo info(AFileName);
    if (!info.exists() && !info.isSymLink()) {
        return {};
    }
    QByteArray data;
    try {
        data = ReadRegularFile(AFileName);
    } catch (const Exception& E) {
        // Whatever stands in the file's place is ours to clear, or no argument would come through.
        VxLogException(E, QStringLiteral(" TakeForwardedArguments "));
    }
    QFile::remove(AFileName);

    QStringList lines = QString::fromUtf8(data).split(QStringLiteral("\r\n"));
    // Every line, the last included, ends with CR LF: the text after the last one is not a line.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

} // namespace grabwire
