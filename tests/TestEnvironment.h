#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

namespace grabwire::test {

// Points the XDG folders at a fresh temporary folder, so no test sees the user's files or
// another test run's.
class TIsolatedEnvironment {
public:
    TIsolatedEnvironment()
    {
        const QString root = FRoot.path();
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
            const QString folder = root + u'/' + QString::fromLatin1(name);
            QDir().mkpath(folder);
            QFile::setPermissions(
                folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(name, QFile::encodeName(folder));
        }
    }
    QString Root() const { return FRoot.path(); }

private:
    QTemporaryDir FRoot;
};

// Processes events until ACondition holds or ATimeoutMs passes; returns ACondition().
inline bool WaitUntil(const std::function<bool()>& ACondition, int ATimeoutMs = 5000)
{
    QDeadlineTimer deadline(ATimeoutMs);
    while (!ACondition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline QByteArray ReadAll(const QString& AFileName)
{
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace grabwire::test

// Readable QString values in GoogleTest's failure messages.
inline void PrintTo(const QString& AText, std::ostream* AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}
