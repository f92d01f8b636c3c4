#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace grabwire {

// One registered send window and its number.
class TWindowRec final {
public:
    explicit TWindowRec(QWidget* AWindow);

    QWidget* Window() const { return FWindow; }
    int Number() const { return FNumber; }
    // Sets the number and with it the window's caption "Grabwire (%d)", the name the window
    // has on the taskbar and in the task switcher.
    void SetNumber(int AValue);

private:
    QPointer<QWidget> FWindow;
    int FNumber = 0;
};

// The registry of the open send windows: it numbers them, so that several open at once are
// told apart. A new window gets one more than the highest number still open. Main thread only.
class TWindowManager final {
public:
    // Registers the window, numbers it and sets its caption.
    TWindowRec& Add(QWidget* AWindow);
    TWindowRec* FindByWindow(const QWidget* AWindow) const;
    // Removes the window's entry; an unknown window is ignored.
    void Delete(const QWidget* AWindow);
    int GetMaxNumber() const;
    int Count() const { return static_cast<int>(FEntries.size()); }

private:
    std::vector<std::unique_ptr<TWindowRec>> FEntries;
};

// The process-wide registry (the program's windows share it).
TWindowManager& WindowManager();

} // namespace grabwire
