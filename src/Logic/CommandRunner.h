#pragma once

#include "Logic/CommandLine.h"

#include <vector>

namespace grabwire {

class TGrabwireEngine;
class TInstanceServer;

// Runs the commands handed on from the command line, each once the event loop is free again
// (the channel first tells their askers they were taken; a capture then waits for the user). A
// command that waits for its link is answered through AServer, under its own name, when its
// upload ends or when it ends without one.
void RunForwardedCommands(TGrabwireEngine& AEngine, const std::vector<TForwardedCommand>& ACommands,
                          TInstanceServer* AServer);

} // namespace grabwire
