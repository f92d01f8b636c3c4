#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <string>

#include <unistd.h>

namespace grabwire::test {

// The commands a desktop-test driver takes on its input, one a line, however the pipe hands
// them over; the application quits when the input closes.
class TDriverInput final {
public:
    explicit TDriverInput(std::function<void(const QString& ALine)> AOnLine)
        : FOnLine(std::move(AOnLine))
        , FNotifier(0, QSocketNotifier::Read)
    {
        QObject::connect(&FNotifier, &QSocketNotifier::activated, [this] { Read(); });
    }

private:
    void Read()
    {
        char buffer[4096];
        const ssize_t count = ::read(0, buffer, sizeof(buffer));
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        FPending.append(buffer, static_cast<size_t>(count));
        for (size_t end = FPending.find('\n'); end != std::string::npos;
             end = FPending.find('\n')) {
            const QString line = QString::fromStdString(FPending.substr(0, end));
            FPending.erase(0, end + 1);
            FOnLine(line);
        }
    }

    std::function<void(const QString&)> FOnLine;
    QSocketNotifier FNotifier;
    std::string FPending;
};

} // namespace grabwire::test
