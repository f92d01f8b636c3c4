#include "Logic/CommandAsker.h"

#include "Platform/InstanceChannel.h"
#include "Platform/SendToFile.h"
#include "Utils/Exceptions.h"

#include <QFileInfo>
#include <QUuid>

#include <thread>

namespace grabwire {

namespace {

// How often a command looks for the instance it started.
constexpr auto kStartPoll = std::chrono::milliseconds(100);

TAskerResult Failed(int AExitCode, const QString& AError)
{
    return {AExitCode, QString(), QStringLiteral("grabwire: ") + AError + u'\n'};
}

TAskerResult FromAnswer(const TInstanceAnswer& AAnswer)
{
    switch (AAnswer.Kind) {
    case TInstanceAnswer::akLink:
        return {ceDone, AAnswer.Text + u'\n', QString()};
    case TInstanceAnswer::akCancelled:
        return Failed(ceCancelled, QStringLiteral("cancelled: ") + AAnswer.Text);
    case TInstanceAnswer::akFailed:
        return Failed(ceFailed, QStringLiteral("failed: ") + AAnswer.Text);
    default:
        return Failed(ceFailed, QStringLiteral("Grabwire ended before the command did"));
    }
}

} // namespace

TAskerResult HandOnCommand(TCommandLine ACommand, const TAskerPlaces& APlaces)
{
    // The instance resolves paths against its own folder: they go absolute, and must exist.
    QStringList files;
    for (const QString& file : ACommand.Files) {
        const QFileInfo path(file);
        if (file.isEmpty() || !path.exists()) {
            return Failed(ceUsage, QStringLiteral("no such file or folder: \"%1\"").arg(file));
        }
        files.append(path.absoluteFilePath());
    }
    ACommand.Files = files;
    const QString token
        = ACommand.PrintLink ? QUuid::createUuid().toString(QUuid::WithoutBraces) : QString();
    try {
        AppendForwardedArguments(APlaces.ForwardFile, ForwardedCommandLines(ACommand, token));
    } catch (const Exception& E) {
        return Failed(ceFailed, QString::fromUtf8(E.what()));
    }

    const auto deadline = std::chrono::steady_clock::now() + APlaces.StartTimeout;
    bool started = false;
    for (;;) {
        if (ACommand.PrintLink) {
            const TInstanceAnswer answer
                = SendAndAwaitAnswer(APlaces.SocketName, token, APlaces.TakeTimeoutMs);
            if (answer.Kind != TInstanceAnswer::akNoInstance
                && answer.Kind != TInstanceAnswer::akNotTaken) {
                return FromAnswer(answer);
            }
        } else if (SendToRunningInstance(APlaces.SocketName, APlaces.TakeTimeoutMs)) {
            return {};
        }
        // Nobody listens (or took it in time): the tray program is started once. A second one
        // started beside a running instance that was only slow ends at once by itself.
        if (!started) {
            if (!APlaces.StartInstance || !APlaces.StartInstance()) {
                return Failed(ceFailed, QStringLiteral("Grabwire cannot be started"));
            }
            started = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return Failed(ceFailed, QStringLiteral("Grabwire did not take the command"));
        }
        std::this_thread::sleep_for(kStartPoll);
    }
}

} // namespace grabwire
