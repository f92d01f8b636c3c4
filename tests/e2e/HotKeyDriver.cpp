// Test driver of the hotkey desktop test: takes commands on its input, one a line, and prints
// what happens, one line each:
//
//   register ID VALUE   ->  "registered ID" or "refused ID"  (VALUE: modifier flags * 256 + key)
//   unregister ID       ->  "unregistered ID" or "unknown ID"
//   (a hotkey press)    ->  "pressed ID"
//
// It ends when its input closes.

#include "DriverInput.h"
#include "Platform/GlobalHotKeys.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>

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

    const test::TDriverInput input([&](const QString& ALine) {
        const QStringList words = ALine.split(u' ', Qt::SkipEmptyParts);
        const QString command = words.value(0);
        const int id = words.value(1).toInt();
        const auto value = static_cast<unsigned>(words.value(2).toInt());
        if (command == QStringLiteral("register")) {
            const bool ok = hotKeys.RegisterHotKey(id, value >> 8, value & 0xff);
            Print((ok ? "registered " : "refused ") + std::to_string(id));
        } else if (command == QStringLiteral("unregister")) {
            Print((hotKeys.UnregisterHotKey(id) ? "unregistered " : "unknown ")
                  + std::to_string(id));
        }
    });
    return QGuiApplication::exec();
}
