#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace grabwire {

class THttpClient;

// The argument that makes the program a transfer helper: it runs one request read from its
// standard input and ends. The queries nobody waits for (those at start) run there, so that a
// program that only waits in the tray never loads libcurl and its TLS libraries.
inline constexpr char TransferHelperArgument[] = "--transfer-helper";

// The command that starts a helper: the program's path and its arguments. Empty (the default):
// every request runs in this process.
void SetTransferHelper(std::vector<QByteArray> ACommand);
bool TransferHelperSet();

// AClient's Get of AURL run in a helper, with AClient's settings; raises as Get does. An abort
// of AClient (from any thread) ends the helper.
QByteArray GetInHelper(const THttpClient& AClient, const QString& AURL);

// The helper's side: reads one request from the standard input, runs it, writes its result to
// the standard output. The process's exit code.
int RunTransferHelper();

} // namespace grabwire
