#pragma once

#include "Platform/DesktopNotifier.h"
#include "UI/BalloonHelper.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace grabwire {

// The program's icon in the notification area: the idle picture and eleven animation frames
// shown while an operation runs, the tooltip, and balloon tips that may carry a link, opened
// when the user clicks the balloon. The tray calls may come from any thread: they change the
// animation state at once and hand the rest to the main thread, where the icon lives.
// While nothing runs the icon costs nothing: the animation timer runs only from TrayStart until
// the idle picture is back, and the frames are drawn when the animation first needs them.
class TTrayIcon final : public QObject {
    Q_OBJECT

public:
    static constexpr int FrameCount = 11;
    static constexpr int TitleLimit = 63;
    static constexpr int InfoLimit = 255;
    static constexpr int HintLimit = 127;

    // Shows the icon with the idle picture and AHint as its tooltip. Balloons go to the
    // notification service on ABus where it has one.
    explicit TTrayIcon(const QString& AHint,
                       const QDBusConnection& ABus = QDBusConnection::sessionBus(),
                       QObject* AParent = nullptr);
    ~TTrayIcon() override;

    // The animation runs until TrayStop; the next tick after it shows the idle picture again.
    void TrayStart();
    void TrayStop();
    // AFlags: 0 no icon, 1 information, 2 warning, 3 error. A click on a balloon opens the link
    // of the most recent balloon (AURL, may be empty: then nothing opens). The desktop's
    // notification service shows it where there is one (no text of it is drawn here then);
    // otherwise the toolkit draws it beside the icon.
    void TrayTip(const QString& AInfo, const QString& ATitle, const QString& AURL, int AFlags);
    void TrayTipError(const QString& AInfo, const QString& ATitle, const QString& AURL);
    // Sets the tooltip. A balloon still shown stays until it times out: the desktop's
    // notification service offers no way to take one back.
    void TraySetHint(const QString& AHint);

    // What the icon shows now (main thread): the picture's index (0 idle, 1 to 11 the frames),
    // the tooltip, and the link of the last balloon.
    int ShownFrame() const;
    QString ToolTip() const;
    QString TrayURL() const;
    // The title and the text of the last balloon shown.
    QString LastBalloonTitle() const;
    QString LastBalloonInfo() const;
    // The animation state: 0 idle, 1 to 11 the frame the next tick shows.
    int AnimationState() const;
    // One animation tick, as the timer runs it every 100 ms.
    void Tick();
    // Whether the animation timer runs (only between TrayStart and the idle picture's return).
    bool AnimationTimerActive() const;
    // How many of the twelve pictures have been drawn so far.
    int DrawnFrames() const;

Q_SIGNALS:
    // The user released the left or the right mouse button on the icon.
    void LeftClicked();
    void RightClicked();

private:
    void BalloonClicked();
    void ShowToolkitBalloon(const TDesktopNotice& ANotice);
    // Starts the timer on the main thread when an animation was asked for.
    void WakeAnimation();
    // The picture of a frame, drawn on first use.
    const QIcon& Frame(int AFrame);

    std::array<QIcon, FrameCount + 1> FIcons;
    std::unique_ptr<QSystemTrayIcon> FIcon;
    TDesktopNotifier FNotifier;
    TBalloonProcess FBalloons;
    QTimer FTimer;
    std::atomic<int> FAnimation{0};
    int FShownFrame = 0;
    mutable std::mutex FLock;
    QString FTrayURL;
    QString FLastTitle;
    QString FLastInfo;
};

// The tray picture: 0 the idle cloud, 1 to 11 the frames of its upload arrow.
QIcon TrayIconFrame(int AFrame);

} // namespace grabwire
