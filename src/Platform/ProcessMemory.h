#pragma once

namespace grabwire {

// Gives the memory the program has freed back to the system: the allocator otherwise keeps
// the holes left by the start's passing work (files read and parsed, pictures drawn) for the
// life of a program that may then wait in the tray for days.
void ReturnFreedMemory();

} // namespace grabwire
