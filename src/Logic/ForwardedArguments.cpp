/*
 * Sorts each line into the request by the first test it passes, so the order of the tests matters.
 * The only state kept between lines is which command, if any, takes the file lines that follow. A
 * line that fits nowhere is logged or skipped and the loop goes on.
 */
#include "Logic/ForwardedArguments.h"

#include "Utils/Logger.h"

#include <QFileInfo>

#include <optional>

namespace grabwire {

TForwardedRequest ClassifyForwardedArguments(const QStringList& ALines)
{
    TForwardedRequest request;
    // The command the "--file=" lines that follow belong to, if it takes files.
    std::optional<size_t> filesCommand;
    for (const QString& line : ALines) {
        const QString trimmed = line.trimmed();
        if (IsForwardedCommandLine(line)) {
            // Cleared before parsing, so the paths after a command that fails to parse are
            // dropped, not added to an earlier command.
            filesCommand.reset();
            if (std::optional<TForwardedCommand> command = ParseForwardedCommandLine(line)) {
                VxLog(QStringLiteral("Forwarded command: \"%s\""), {line});
                request.Commands.push_back(std::move(*command));
                if (request.Commands.back().Command.Verb == TCommandVerb::cvFiles) {
                    // An index stays valid when a later push_back reallocates Commands; a pointer
                    // would not.
                    filesCommand = request.Commands.size() - 1;
                }
            } else {
                VxLog(QStringLiteral("Forwarded command not understood: \"%s\""), {line});
            }
        } else if (const QString file = ForwardedFileOf(line); !file.isEmpty()) {
            if (filesCommand) {
                request.Commands[*filesCommand].Command.Files.append(file);
            } else {
                VxLog(QStringLiteral("Forwarded path without a command: \"%s\""), {file});
            }
        } else if (!trimmed.isEmpty() && QFileInfo::exists(trimmed)) {
            request.Files.append(line);
        } else if (trimmed.contains(QStringLiteral("//app"))) {
            // "//app=a=42" gives "42"; without '=', -1 + 1 is 0 and the whole trimmed line becomes
            // the key.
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
