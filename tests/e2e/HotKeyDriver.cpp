// Test driver of the hotkey desktop test: takes commands on its input, one a line, and prints
// what happens, one line each:
//
//   register ID VALUE   ->  "registered ID" or "refused ID"  (VALUE: modifier flags * 256 + key)
//   unregister ID       ->  "unregistered ID" or "unknown ID"
//   (a hotkey press)    ->  "pressed ID"
//
// It ends when its input closes.

#include "Platform/GlobalHotKeys.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace grabwire;

namespace {

void Print(const std::string& ALine)
{
    std::printf("%s\n", ALine.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TGlobalHotKeys hotKeys;
    QObject::connect(&hotKeys, &TGlobalHotKeys::HotKeyPressed,
                     [](int AID) { Print("pressed " + std::to_string(AID)); });

    // Commands are read whole lines at a time, however the pipe hands them over.
    std::string pending;
    const auto run = [&](const std::string& ALine) {
        std::istringstream line(ALine);
        std::string command;
        int id = 0;
        int value = 0;
        line >> command >> id >> value;
        if (command == "register") {
            const bool ok = hotKeys.RegisterHotKey(id, static_cast<unsigned>(value) >> 8,
                                                   static_cast<unsigned>(value) & 0xff);
            Print((ok ? "registered " : "refused ") + std::to_string(id));
        } else if (command == "unregister") {
            Print((hotKeys.UnregisterHotKey(id) ? "unregistered " : "unknown ")
                  + std::to_string(id));
        }
    };
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(0, buffer, sizeof(buffer));
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<size_t>(count));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            run(line);
        }
    });
    return QGuiApplication::exec();
}
