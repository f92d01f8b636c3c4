#pragma once

#include "Logic/CommandLine.h"

#include <QString>

#include <chrono>
#include <functional>

namespace grabwire {

// Exit statuses of a command line process.
enum TCommandExit : int {
    ceDone = 0,
    ceFailed = 1,
    ceUsage = 2,
    ceCancelled = 3,
};

// Where a command goes and how a missing instance is started.
struct TAskerPlaces {
    QString SocketName;
    QString ForwardFile;
    // Starts the tray program; false when it cannot be started.
    std::function<bool()> StartInstance;
    // How long the instance has to take the command once it listens, and to come up at all.
    int TakeTimeoutMs = 800;
    std::chrono::milliseconds StartTimeout = std::chrono::seconds(30);
};

// What the command line process prints and the status it ends with.
struct TAskerResult {
    int ExitCode = ceDone;
    QString Output;
    QString Error;
};

// The command line process's side of a command: its paths checked and made absolute, the
// command written to the forwarded-arguments file and announced on the instance socket; when no
// instance listens one is started and the command handed to it. With --print-link it waits for
// the link, or for why there is none.
TAskerResult HandOnCommand(TCommandLine ACommand, const TAskerPlaces& APlaces);

} // namespace grabwire
