#include "Logic/CommandRunner.h"

#include "Logic/Engine.h"
#include "Platform/InstanceChannel.h"
#include "Utils/Logger.h"

#include <QPointer>
#include <QTimer>

namespace grabwire {

namespace {

void RunCommand(TGrabwireEngine& AEngine, const TCommandLine& ACommand,
                const TPublishRequest& ARequest)
{
    switch (ACommand.Verb) {
    case TCommandVerb::cvRegion:
        AEngine.PublishScreen(ARequest);
        break;
    case TCommandVerb::cvWindow:
        AEngine.PublishWindow(ARequest);
        break;
    case TCommandVerb::cvClipboard:
        AEngine.PublishClipboard(ARequest);
        break;
    case TCommandVerb::cvFiles:
        AEngine.PublishFiles(ACommand.Files.join(u'\r'), ARequest);
        break;
    default:
        break;
    }
}

// The answer a waiting command gets through the channel. The server may be gone by then (the
// program ending while an upload still runs): the answer is dropped.
TCommandReport AnswerOnChannel(TInstanceServer* AServer, const QString& AToken)
{
    return [server = QPointer<TInstanceServer>(AServer), AToken](const TCommandResult& AResult) {
        const TInstanceAnswer::TKind kind = AResult.Outcome == uoSucceeded ? TInstanceAnswer::akLink
            : AResult.Outcome == uoCancelled ? TInstanceAnswer::akCancelled
                                             : TInstanceAnswer::akFailed;
        const QString text = kind == TInstanceAnswer::akLink ? AResult.Link : AResult.Reason;
        VxLog(QStringLiteral("Command answered: %s %s"), {AToken, text});
        if (server) {
            server->Answer(AToken, kind, text);
        }
    };
}

} // namespace

void RunForwardedCommands(TGrabwireEngine& AEngine, const std::vector<TForwardedCommand>& ACommands,
                          TInstanceServer* AServer)
{
    // The engine outlives the event loop that runs these.
    TGrabwireEngine* engine = &AEngine;
    for (const TForwardedCommand& forwarded : ACommands) {
        TPublishRequest request;
        request.Mode = forwarded.Command.Mode;
        if (!forwarded.Token.isEmpty()) {
            request.Report = AnswerOnChannel(AServer, forwarded.Token);
        }
        QTimer::singleShot(0, [engine, command = forwarded.Command, request] {
            RunCommand(*engine, command, request);
        });
    }
}

} // namespace grabwire
