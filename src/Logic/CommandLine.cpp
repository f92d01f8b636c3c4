#include "Logic/CommandLine.h"

#include "Utils/AsciiText.h"

namespace grabwire {

namespace {

const QString kFileLine = QStringLiteral("--file=");
const QString kPrintLinkToken = QStringLiteral("--print-link=");

struct TVerbName {
    const char* Option;
    TCommandVerb Verb;
};
constexpr TVerbName kVerbs[] = {
    {"--region", TCommandVerb::cvRegion},
    {"--window", TCommandVerb::cvWindow},
    {"--clipboard", TCommandVerb::cvClipboard},
    {"--files", TCommandVerb::cvFiles},
};

struct TModeName {
    const char* Option;
    TPublishMode Mode;
};
constexpr TModeName kModes[] = {
    {"--upload", TPublishMode::pmUpload},
    {"--edit", TPublishMode::pmEdit},
    {"--copy", TPublishMode::pmCopy},
};

TCommandLine Failed(const QString& AError)
{
    TCommandLine result;
    result.Verb = TCommandVerb::cvError;
    result.Error = AError;
    return result;
}

const char* VerbOption(TCommandVerb AVerb)
{
    for (const TVerbName& verb : kVerbs) {
        if (verb.Verb == AVerb) {
            return verb.Option;
        }
    }
    return "";
}

const char* ModeOption(TPublishMode AMode)
{
    for (const TModeName& mode : kModes) {
        if (mode.Mode == AMode) {
            return mode.Option;
        }
    }
    return "";
}

// A connection's name: what the instance channel can carry on its one line.
bool ValidToken(const QString& AToken)
{
    return !AToken.isEmpty() && AToken.size() <= 64 && AllOf(AToken, [](QChar AChar) {
        return IsAsciiLetter(AChar) || IsAsciiDigit(AChar) || AChar == u'-';
    });
}

// AForwarded: the option line of a forwarded command, whose paths follow on their own lines
// and whose --print-link may name the waiting connection.
TCommandLine Parse(const QStringList& AArgs, bool AForwarded, QString* AToken)
{
    TCommandLine result;
    bool anyOption = false;
    bool modeGiven = false;
    bool pathsOnly = false;
    QStringList positional;
    for (const QString& arg : AArgs) {
        if (pathsOnly || !arg.startsWith(QStringLiteral("--"))) {
            positional.append(arg);
            continue;
        }
        if (arg == QStringLiteral("--")) {
            pathsOnly = true;
            continue;
        }
        anyOption = true;
        if (arg == QStringLiteral("--help") && !AForwarded) {
            TCommandLine help;
            help.Verb = TCommandVerb::cvHelp;
            return help;
        }
        if (arg == QStringLiteral("--version") && !AForwarded) {
            if (AArgs.size() != 1) {
                return Failed(QStringLiteral("--version takes no other arguments"));
            }
            TCommandLine version;
            version.Verb = TCommandVerb::cvVersion;
            return version;
        }
        if (arg == QStringLiteral("--print-link")) {
            result.PrintLink = true;
            continue;
        }
        if (AForwarded && AToken != nullptr && arg.startsWith(kPrintLinkToken)) {
            *AToken = arg.mid(kPrintLinkToken.size());
            if (!ValidToken(*AToken)) {
                return Failed(QStringLiteral("invalid connection name"));
            }
            result.PrintLink = true;
            continue;
        }
        bool known = false;
        for (const TVerbName& verb : kVerbs) {
            if (arg == QLatin1String(verb.Option)) {
                if (result.Verb != TCommandVerb::cvPlain && result.Verb != verb.Verb) {
                    return Failed(QStringLiteral("%1 and %2 cannot be given together: one "
                                                 "command at a time")
                                      .arg(QLatin1String(VerbOption(result.Verb)), arg));
                }
                result.Verb = verb.Verb;
                known = true;
            }
        }
        for (const TModeName& mode : kModes) {
            if (arg == QLatin1String(mode.Option)) {
                if (modeGiven && result.Mode != mode.Mode) {
                    return Failed(QStringLiteral("%1 and %2 cannot be given together")
                                      .arg(QLatin1String(ModeOption(result.Mode)), arg));
                }
                result.Mode = mode.Mode;
                modeGiven = true;
                known = true;
            }
        }
        if (!known) {
            return Failed(QStringLiteral("unknown option \"%1\"").arg(arg));
        }
    }

    if (!anyOption) {
        // Today's behaviour: every argument is a file, a folder or a sign-in return.
        result.Files = positional;
        return result;
    }
    if (result.Verb == TCommandVerb::cvPlain) {
        return Failed(QStringLiteral("options need a command: --region, --window, --clipboard "
                                     "or --files"));
    }
    if (result.Verb == TCommandVerb::cvFiles) {
        if (positional.isEmpty() && !AForwarded) {
            return Failed(QStringLiteral("--files needs at least one path"));
        }
        result.Files = positional;
    } else if (!positional.isEmpty()) {
        return Failed(QStringLiteral("%1 takes no paths (\"%2\" given); use --files for files")
                          .arg(QLatin1String(VerbOption(result.Verb)), positional.first()));
    }
    if (result.Mode == TPublishMode::pmCopy
        && (result.Verb == TCommandVerb::cvClipboard || result.Verb == TCommandVerb::cvFiles)) {
        return Failed(QStringLiteral("--copy puts a capture on the clipboard; it does not apply "
                                     "to %1")
                          .arg(QLatin1String(VerbOption(result.Verb))));
    }
    if (result.PrintLink) {
        if (result.Mode == TPublishMode::pmEdit || result.Mode == TPublishMode::pmCopy) {
            return Failed(QStringLiteral("--print-link waits for an upload; it cannot be given "
                                         "with %1")
                              .arg(QLatin1String(ModeOption(result.Mode))));
        }
        // A command that waits for a link uploads whatever InstantUpload says.
        result.Mode = TPublishMode::pmUpload;
    }
    return result;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& AArgs)
{
    return Parse(AArgs, false, nullptr);
}

QString CommandLineHelp()
{
    return QStringLiteral(
        "Usage: grabwire [PATH...]\n"
        "       grabwire --region | --window | --clipboard | --files PATH... [OPTIONS]\n"
        "\n"
        "Without options, the running Grabwire (started when none runs) publishes the given\n"
        "files and folders, as Send To does.\n"
        "\n"
        "Commands (handed to the running Grabwire, which is started when none runs):\n"
        "  --region          select a region of the screen\n"
        "  --window          capture the window clicked next\n"
        "  --clipboard       publish the clipboard's picture or text\n"
        "  --files PATH...   publish files and folders\n"
        "\n"
        "Options of a command (without one, the \"upload at once\" setting decides):\n"
        "  --upload          upload it\n"
        "  --edit            open it in the edit window\n"
        "  --copy            put the picture on the clipboard (--region, --window)\n"
        "  --print-link      upload it, wait and print the link on standard output\n"
        "  --                every argument after this is a path\n"
        "\n"
        "  --help            show this text\n"
        "  --version         show the version and where the program's files are\n"
        "\n"
        "Exit status: 0 done; 1 the upload failed or nothing was uploaded; 2 a usage error;\n"
        "3 the capture or the upload was cancelled.\n");
}

QStringList ForwardedCommandLines(const TCommandLine& ACommand, const QString& AToken)
{
    QString line = QLatin1String(VerbOption(ACommand.Verb));
    if (ACommand.Mode != TPublishMode::pmSettings) {
        line += u' ' + QLatin1String(ModeOption(ACommand.Mode));
    }
    if (ACommand.PrintLink && !AToken.isEmpty()) {
        line += u' ' + kPrintLinkToken + AToken;
    }
    QStringList lines{line};
    for (const QString& file : ACommand.Files) {
        lines.append(kFileLine + file);
    }
    return lines;
}

bool IsForwardedCommandLine(const QString& ALine)
{
    return ALine.startsWith(QStringLiteral("--")) && !ALine.startsWith(kFileLine);
}

std::optional<TForwardedCommand> ParseForwardedCommandLine(const QString& ALine)
{
    if (!IsForwardedCommandLine(ALine)) {
        return std::nullopt;
    }
    TForwardedCommand forwarded;
    forwarded.Command = Parse(ALine.split(u' ', Qt::SkipEmptyParts), true, &forwarded.Token);
    if (!forwarded.Command.IsCapture()) {
        return std::nullopt;
    }
    return forwarded;
}

QString ForwardedFileOf(const QString& ALine)
{
    return ALine.startsWith(kFileLine) ? ALine.mid(kFileLine.size()) : QString();
}

} // namespace grabwire
