#include "Platform/WaylandClipboard.h"

#include "Utils/Logger.h"

#include <QProcess>

namespace grabwire {

namespace {

constexpr int kToolLimitMs = 5000;

// Runs AProgram with AArguments and AInput on its standard input; its output when it ends well.
// AKeepsServing: the program leaves a child behind that serves the data (wl-copy), so its
// output goes nowhere, or the child would hold our pipe open.
bool RunTool(const QString& AProgram, const QStringList& AArguments, const QByteArray& AInput,
             bool AKeepsServing, QByteArray& AOutput)
{
    QProcess process;
    if (AKeepsServing) {
        process.setStandardOutputFile(QProcess::nullDevice());
    }
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(AProgram, AArguments);
    if (!process.waitForStarted(kToolLimitMs)) {
        VxLog(QStringLiteral("Clipboard: \"%s\" cannot be started: %s"),
              {AProgram, process.errorString()});
        return false;
    }
    process.write(AInput);
    process.closeWriteChannel();
    if (!process.waitForFinished(kToolLimitMs)) {
        process.kill();
        process.waitForFinished(kToolLimitMs);
        VxLog(QStringLiteral("Clipboard: \"%s\" did not end"), {AProgram});
        return false;
    }
    if (!AKeepsServing) {
        AOutput = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

bool WaylandCopy(const QByteArray& AData, const QString& AMimeType)
{
    QByteArray output;
    if (!RunTool(QStringLiteral("wl-copy"), {QStringLiteral("--type"), AMimeType}, AData, true,
                 output)) {
        VxLog(QStringLiteral("Clipboard: wl-copy failed"));
        return false;
    }
    return true;
}

QStringList WaylandPasteTypes()
{
    QByteArray output;
    if (!RunTool(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")}, {}, false, output)) {
        return {};
    }
    QStringList types;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.trimmed().isEmpty()) {
            types.append(QString::fromUtf8(line.trimmed()));
        }
    }
    return types;
}

QByteArray WaylandPaste(const QString& AMimeType)
{
    QByteArray output;
    if (!RunTool(QStringLiteral("wl-paste"),
                 {QStringLiteral("--no-newline"), QStringLiteral("--type"), AMimeType}, {}, false,
                 output)) {
        return {};
    }
    return output;
}

} // namespace grabwire
