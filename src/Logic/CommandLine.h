#pragma once

#include "Logic/PublishRequest.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace grabwire {

// What the program was started to do.
enum class TCommandVerb {
    cvPlain, // plain arguments: files and folders to publish, sign-in returns
    cvRegion, // --region
    cvWindow, // --window
    cvClipboard, // --clipboard
    cvFiles, // --files PATH...
    cvHelp, // --help
    cvVersion, // --version
    cvError, // a usage error: Error says which
};

// A parsed command line. Plain arguments keep their order and text; the files of --files too.
struct TCommandLine {
    TCommandVerb Verb = TCommandVerb::cvPlain;
    TPublishMode Mode = TPublishMode::pmSettings;
    bool PrintLink = false;
    QStringList Files;
    QString Error;

    bool IsCapture() const
    {
        return Verb == TCommandVerb::cvRegion || Verb == TCommandVerb::cvWindow
            || Verb == TCommandVerb::cvClipboard || Verb == TCommandVerb::cvFiles;
    }
};

// Parses the program's arguments (without the program name). Arguments without a leading "--"
// are plain arguments unless a verb is given; after "--" every argument is a path.
TCommandLine ParseCommandLine(const QStringList& AArgs);

// The text of --help.
QString CommandLineHelp();

// A command as the running instance reads it from the forwarded-arguments file: a line of its
// options, then a "--file=" line per path. AToken, when not empty, names the channel connection
// that waits for the command's link.
QStringList ForwardedCommandLines(const TCommandLine& ACommand, const QString& AToken);

// A command read back from the forwarded-arguments file.
struct TForwardedCommand {
    TCommandLine Command;
    QString Token;
};

// Whether ALine starts a forwarded command (an option line), and its command when it is valid.
bool IsForwardedCommandLine(const QString& ALine);
std::optional<TForwardedCommand> ParseForwardedCommandLine(const QString& ALine);
// The path of a "--file=" line; empty for any other line.
QString ForwardedFileOf(const QString& ALine);

} // namespace grabwire
