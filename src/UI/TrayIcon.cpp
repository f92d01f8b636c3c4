#include "UI/TrayIcon.h"

#include "UI/WebPages.h"
#include "Utils/Artwork.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QUrl>

#include <algorithm>
#include <map>

namespace grabwire {

namespace {

static_assert(TTrayIcon::FrameCount == TrayFrameCount, "the tray shows every frame of its artwork");

constexpr int kTickMs = 100;
// How long a balloon stays when the user does not close it.
constexpr int kBalloonMs = 10000;

TNoticeIcon BalloonIcon(int AFlags)
{
    switch (AFlags) {
    case 1:
        return TNoticeIcon::niInformation;
    case 2:
        return TNoticeIcon::niWarning;
    case 3:
        return TNoticeIcon::niError;
    default:
        return TNoticeIcon::niNone;
    }
}

// AText's first ALimit units, without a character cut in half.
QString CutText(const QString& AText, int ALimit)
{
    QString text = AText.left(ALimit);
    if (text.size() < AText.size() && !text.isEmpty() && text.back().isHighSurrogate()) {
        text.chop(1);
    }
    return text;
}

QSystemTrayIcon::MessageIcon ToolkitIcon(TNoticeIcon AIcon)
{
    switch (AIcon) {
    case TNoticeIcon::niInformation:
        return QSystemTrayIcon::Information;
    case TNoticeIcon::niWarning:
        return QSystemTrayIcon::Warning;
    case TNoticeIcon::niError:
        return QSystemTrayIcon::Critical;
    case TNoticeIcon::niNone:
        break;
    }
    return QSystemTrayIcon::NoIcon;
}

} // namespace

namespace {

// One frame of the tray's artwork, drawn from the source at each size the moment it is first
// asked for: a notification area or a window frame uses one or two sizes, and each drawing is
// an SVG rendering that would otherwise hold up the start.
class TTrayFrameEngine final : public QIconEngine {
public:
    explicit TTrayFrameEngine(int AFrame)
        : FFrame(AFrame)
    {
    }

    void paint(QPainter* APainter, const QRect& ARect, QIcon::Mode AMode,
               QIcon::State AState) override
    {
        const qreal ratio
            = APainter->device() != nullptr ? APainter->device()->devicePixelRatio() : 1.0;
        APainter->drawPixmap(ARect, pixmap(ARect.size() * ratio, AMode, AState));
    }

    QPixmap pixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState) override
    {
        const QSize size = actualSize(ASize, AMode, AState);
        if (size.isEmpty()) {
            return {};
        }
        auto drawn = FDrawn.find(size.width());
        if (drawn == FDrawn.end()) {
            drawn = FDrawn
                        .emplace(size.width(),
                                 QPixmap::fromImage(TrayFrameImage(FFrame, size.width())))
                        .first;
        }
        if (AMode == QIcon::Disabled || AMode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            return QApplication::style()->generatedIconPixmap(AMode, drawn->second, &option);
        }
        return drawn->second;
    }

    QSize actualSize(const QSize& ASize, QIcon::Mode /*AMode*/, QIcon::State /*AState*/) override
    {
        const int side = std::min(ASize.width(), ASize.height());
        return side > 0 ? QSize(side, side) : QSize();
    }

    // Notification areas show 16 to 32 pixels, twice that on dense screens.
    QList<QSize> availableSizes(QIcon::Mode /*AMode*/, QIcon::State /*AState*/) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24),
                QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }

    QString key() const override { return QStringLiteral("grabwire-tray-frame"); }

    // QIcon takes ownership of the engine it is given.
    QIconEngine* clone() const override
    {
        return std::make_unique<TTrayFrameEngine>(*this).release();
    }

private:
    int FFrame;
    std::map<int, QPixmap> FDrawn;
};

} // namespace

QIcon TrayIconFrame(int AFrame)
{
    return QIcon(std::make_unique<TTrayFrameEngine>(AFrame).release());
}

TTrayIcon::TTrayIcon(const QString& AHint, const QDBusConnection& ABus, QObject* AParent)
    : QObject(AParent)
    , FNotifier(ABus)
{
    FIcon = std::make_unique<QSystemTrayIcon>(Frame(0));
    FIcon->setToolTip(CutText(AHint, HintLimit));
    connect(FIcon.get(), &QSystemTrayIcon::messageClicked, this, &TTrayIcon::BalloonClicked);
    connect(&FNotifier, &TDesktopNotifier::Clicked, this, &TTrayIcon::BalloonClicked);
    connect(&FBalloons, &TBalloonProcess::Clicked, this, &TTrayIcon::BalloonClicked);
    // Without a notification service a helper draws the balloon beside the icon, or else the
    // toolkit in this process.
    connect(&FNotifier, &TDesktopNotifier::Unavailable, this,
            [this](const TDesktopNotice& ANotice) {
                if (!FBalloons.Show(ANotice, FIcon->geometry())) {
                    ShowToolkitBalloon(ANotice);
                }
            });
    connect(&FBalloons, &TBalloonProcess::Failed, this, &TTrayIcon::ShowToolkitBalloon);
    connect(FIcon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason AReason) {
                if (AReason == QSystemTrayIcon::Trigger) {
                    Q_EMIT LeftClicked();
                } else if (AReason == QSystemTrayIcon::Context) {
                    Q_EMIT RightClicked();
                }
            });
    FIcon->show();
    FTimer.setInterval(kTickMs);
    connect(&FTimer, &QTimer::timeout, this, &TTrayIcon::Tick);
}

TTrayIcon::~TTrayIcon() = default;

const QIcon& TTrayIcon::Frame(int AFrame)
{
    QIcon& icon = FIcons[static_cast<size_t>(AFrame)];
    if (icon.isNull()) {
        icon = TrayIconFrame(AFrame);
    }
    return icon;
}

void TTrayIcon::TrayStart()
{
    FAnimation = 1;
    // Queued even on the main thread: the caller may hold locks the timer's owner also takes.
    QMetaObject::invokeMethod(this, &TTrayIcon::WakeAnimation, Qt::QueuedConnection);
}

void TTrayIcon::WakeAnimation()
{
    if (FAnimation > 0 && !FTimer.isActive()) {
        FTimer.start();
    }
}

bool TTrayIcon::AnimationTimerActive() const
{
    return FTimer.isActive();
}

int TTrayIcon::DrawnFrames() const
{
    return static_cast<int>(
        std::count_if(FIcons.begin(), FIcons.end(), [](const QIcon& A) { return !A.isNull(); }));
}

void TTrayIcon::TrayStop()
{
    FAnimation = 0;
}

void TTrayIcon::TrayTip(const QString& AInfo, const QString& ATitle, const QString& AURL,
                        int AFlags)
{
    // What the user was told is in the log, as for the message windows.
    VxLog(QStringLiteral("Balloon: %s: %s"), {ATitle, AInfo});
    // Queued even on the main thread, so balloons keep the order in which they were asked for.
    QMetaObject::invokeMethod(
        this,
        [this, info = CutText(AInfo, InfoLimit), title = CutText(ATitle, TitleLimit), url = AURL,
         icon = BalloonIcon(AFlags)] {
            {
                const std::lock_guard lock(FLock);
                FTrayURL = url;
                FLastTitle = title;
                FLastInfo = info;
            }
            TDesktopNotice notice;
            notice.Title = title;
            notice.Text = info;
            notice.Icon = icon;
            notice.Clickable = !url.isEmpty();
            notice.ClickLabel = StrLib(624);
            notice.TimeoutMs = kBalloonMs;
            FNotifier.Show(notice);
        },
        Qt::QueuedConnection);
}

void TTrayIcon::TrayTipError(const QString& AInfo, const QString& ATitle, const QString& AURL)
{
    TrayTip(AInfo, ATitle, AURL, 3);
}

void TTrayIcon::TraySetHint(const QString& AHint)
{
    QMetaObject::invokeMethod(
        this, [this, hint = CutText(AHint, HintLimit)] { FIcon->setToolTip(hint); },
        Qt::QueuedConnection);
}

QString TTrayIcon::LastBalloonTitle() const
{
    const std::lock_guard lock(FLock);
    return FLastTitle;
}

QString TTrayIcon::LastBalloonInfo() const
{
    const std::lock_guard lock(FLock);
    return FLastInfo;
}

int TTrayIcon::ShownFrame() const
{
    return FShownFrame;
}

QString TTrayIcon::ToolTip() const
{
    return FIcon->toolTip();
}

QString TTrayIcon::TrayURL() const
{
    const std::lock_guard lock(FLock);
    return FTrayURL;
}

int TTrayIcon::AnimationState() const
{
    return FAnimation;
}

void TTrayIcon::Tick()
{
    int state = FAnimation;
    if (state <= 0) {
        if (FShownFrame != 0) {
            FShownFrame = 0;
            FIcon->setIcon(Frame(0));
        }
        // Idle again: nothing wakes the program until the next operation starts.
        FTimer.stop();
        return;
    }
    FShownFrame = state;
    FIcon->setIcon(Frame(state));
    // The next frame, unless TrayStop came in between.
    FAnimation.compare_exchange_strong(state, state % FrameCount + 1);
}

void TTrayIcon::ShowToolkitBalloon(const TDesktopNotice& ANotice)
{
    FIcon->showMessage(ANotice.Title, ANotice.Text, ToolkitIcon(ANotice.Icon), ANotice.TimeoutMs);
}

void TTrayIcon::BalloonClicked()
{
    const QString url = TrayURL();
    if (!url.isEmpty()) {
        OpenWebPage(QUrl(url));
    }
}

} // namespace grabwire
