#pragma once

#include "Platform/DesktopNotifier.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QProcess;

namespace grabwire {

// The argument that makes the program a balloon helper: it shows one balloon read from its
// standard input beside the tray icon, writes "clicked" when the user clicks it, and ends when
// the balloon times out, is clicked, or its input closes. Where the desktop has no notification
// service the balloons are drawn there, so that a program waiting in the tray never loads the
// fonts and text machinery for them.
inline constexpr char BalloonHelperArgument[] = "--balloon-helper";

// The command that starts a helper. Empty (the default): the toolkit draws balloons in this
// process.
void SetBalloonHelper(const QString& AProgram, const QStringList& AArguments);

struct TBalloonRequest {
    TDesktopNotice Notice;
    // The tray icon on the screen: the balloon stands beside it.
    QRect Anchor;
};

// One line; the texts are percent-encoded.
QByteArray EncodeBalloonRequest(const TBalloonRequest& ARequest);
std::optional<TBalloonRequest> DecodeBalloonRequest(const QByteArray& ALine);

// Where a balloon of ASize goes for an icon at AAnchor on a screen whose free area is AScreen:
// below an icon in the upper half, above one in the lower half, its right edge at the icon's,
// and wholly on the screen.
QPoint BalloonPosition(const QRect& AAnchor, const QSize& ASize, const QRect& AScreen);

// The helper's balloon: the icon of its kind, the title in bold and the text.
class TBalloonWindow final : public QWidget {
    Q_OBJECT

public:
    explicit TBalloonWindow(const TDesktopNotice& ANotice);

Q_SIGNALS:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
};

// The helper's side: the process's exit code.
int RunBalloonHelper(int argc, char** argv);

// The program's side: each balloon in a helper of its own, which replaces the one before.
class TBalloonProcess final : public QObject {
    Q_OBJECT

public:
    explicit TBalloonProcess(QObject* AParent = nullptr);
    ~TBalloonProcess() override;

    TBalloonProcess(const TBalloonProcess&) = delete;
    TBalloonProcess& operator=(const TBalloonProcess&) = delete;

    // False where no helper is set or the icon's place is not known: the caller shows it.
    bool Show(const TDesktopNotice& ANotice, const QRect& AAnchor);

Q_SIGNALS:
    void Clicked();
    // The helper could not start: the balloon is handed back.
    void Failed(const grabwire::TDesktopNotice& ANotice);

private:
    void Stop();

    std::unique_ptr<QProcess> FProcess;
};

} // namespace grabwire
