#pragma once

#include <QObject>

#include <cstdint>
#include <memory>

namespace grabwire {

// Watches for the next left-button click anywhere on the X display, the way the window capture
// lets the user pick a window: it observes XInput2 raw button events on the root window of its
// own connection to the display Qt uses, so the click is never grabbed and reaches its window as
// usual. On the first left-button release while there is an active top-level window
// (_NET_ACTIVE_WINDOW), it stops by itself and reports that window once through WindowClicked.
// A release while no window is active is passed over and the watch goes on.
// Main thread only; the connection and its notifier live while the watch runs.
class TNextClickObserver final : public QObject {
    Q_OBJECT

public:
    explicit TNextClickObserver(QObject* AParent = nullptr);
    ~TNextClickObserver() override;

    TNextClickObserver(const TNextClickObserver&) = delete;
    TNextClickObserver& operator=(const TNextClickObserver&) = delete;

    // Starts the watch (true when it already runs). False, and logged, where there is no X11
    // display (another Qt platform, no GUI application) or the X server has no XInput2.
    bool Start();
    // Ends the watch without a report; nothing happens when none runs.
    void Stop();
    bool IsActive() const;

Q_SIGNALS:
    // The active top-level window at the click's release; sent once per Start.
    void WindowClicked(quint32 AWindow);

private:
    struct TWatch;

    void ReadEvents();

    std::unique_ptr<TWatch> FWatch;
};

} // namespace grabwire
