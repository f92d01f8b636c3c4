/*
 * Shows a tray balloon from a separate process and carries the click back over pipes. On the
 * program's side, Show starts the command stored by SetBalloonHelper, so that must be set first,
 * and writes one encoded line to the child's standard input. In the child, RunBalloonHelper
 * decodes the line, places a TBalloonWindow beside the anchor and runs an event loop until a
 * click, the timeout or the end of its input. A click returns as a line of text, which
 * TBalloonProcess turns into its own Clicked signal.
 */
#include "UI/BalloonHelper.h"

#include "Utils/Logger.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace grabwire {

namespace {

struct THelperCommand {
    QString Program;
    QStringList Arguments;
};

// Set once by the program at start, before any balloon.
THelperCommand& HelperCommand()
{
    static THelperCommand command;
    return command;
}

// Six numbers (icon, timeout, x, y, width, height), then title and text: encoder and decoder must
// agree on count and order.
constexpr int kFieldCount = 8;
constexpr int kGap = 4;
constexpr int kIconSide = 32;
constexpr int kTextWidth = 320;
// Must match the line RunBalloonHelper prints, less its line end, which Show trims off.
const QByteArray kClicked = QByteArrayLiteral("clicked");

QStyle::StandardPixmap IconPixmap(TNoticeIcon AIcon)
{
    switch (AIcon) {
    case TNoticeIcon::niWarning:
        return QStyle::SP_MessageBoxWarning;
    case TNoticeIcon::niError:
        return QStyle::SP_MessageBoxCritical;
    case TNoticeIcon::niInformation:
    case TNoticeIcon::niNone:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

void SetBalloonHelper(const QString& AProgram, const QStringList& AArguments)
{
    HelperCommand() = {AProgram, AArguments};
}

// Percent-encoding leaves no raw space or line break inside the texts, so a space only separates
// fields and the newline only ends the request: "Upload done" travels as "Upload%20done".
QByteArray EncodeBalloonRequest(const TBalloonRequest& ARequest)
{
    const TDesktopNotice& notice = ARequest.Notice;
    const QRect& anchor = ARequest.Anchor;
    return QByteArray::number(static_cast<int>(notice.Icon)) + ' '
        + QByteArray::number(notice.TimeoutMs) + ' ' + QByteArray::number(anchor.x()) + ' '
        + QByteArray::number(anchor.y()) + ' ' + QByteArray::number(anchor.width()) + ' '
        + QByteArray::number(anchor.height()) + ' ' + notice.Title.toUtf8().toPercentEncoding()
        + ' ' + notice.Text.toUtf8().toPercentEncoding() + '\n';
}

std::optional<TBalloonRequest> DecodeBalloonRequest(const QByteArray& ALine)
{
    // Only the line's end goes: an empty text is an empty last field.
    QByteArray line = ALine;
    // std::getline has already taken the newline off in the helper, so a line is accepted with or
    // without it.
    if (line.endsWith('\n')) {
        line.chop(1);
    }
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != kFieldCount) {
        return std::nullopt;
    }
    int numbers[6] = {};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        numbers[i] = fields[i].toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    // Checked before the cast, so that no number outside the range from niNone to niError becomes
    // an icon.
    if (numbers[0] < static_cast<int>(TNoticeIcon::niNone)
        || numbers[0] > static_cast<int>(TNoticeIcon::niError)) {
        return std::nullopt;
    }
    TBalloonRequest request;
    request.Notice.Icon = static_cast<TNoticeIcon>(numbers[0]);
    request.Notice.TimeoutMs = numbers[1];
    request.Anchor = QRect(numbers[2], numbers[3], numbers[4], numbers[5]);
    request.Notice.Title = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[6]));
    request.Notice.Text = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[7]));
    return request;
}

// QRect's right() and bottom() are the last pixels inside, hence each + 1. Example: anchor (1880,
// 1045) of 24x24, balloon 300x80, screen 1920x1040 at the origin. The icon is in the lower half,
// so x = 1904 - 300 = 1604 and y = 1045 - 4 - 80 = 961, which the screen's limit of 1040 - 80
// lowers to 960.
QPoint BalloonPosition(const QRect& AAnchor, const QSize& ASize, const QRect& AScreen)
{
    const bool upper = AAnchor.center().y() < AScreen.center().y();
    int x = AAnchor.right() + 1 - ASize.width();
    int y = upper ? AAnchor.bottom() + 1 + kGap : AAnchor.top() - kGap - ASize.height();
    // The left and top limits are applied last, so a balloon larger than the screen still shows
    // its upper left corner.
    x = std::max(AScreen.left(), std::min(x, AScreen.right() + 1 - ASize.width()));
    y = std::max(AScreen.top(), std::min(y, AScreen.bottom() + 1 - ASize.height()));
    return {x, y};
}

TBalloonWindow::TBalloonWindow(const TDesktopNotice& ANotice)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Grabwire"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    if (ANotice.Icon != TNoticeIcon::niNone) {
        auto* icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(IconPixmap(ANotice.Icon)).pixmap(kIconSide));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
    }
    auto* texts = new QVBoxLayout();
    auto* title = new QLabel(ANotice.Title, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Plain text keeps markup in a notice from being interpreted; it appears as typed.
    title->setTextFormat(Qt::PlainText);
    auto* text = new QLabel(ANotice.Text, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMaximumWidth(kTextWidth);
    texts->addWidget(title);
    texts->addWidget(text);
    row->addLayout(texts);
}

void TBalloonWindow::paintEvent(QPaintEvent* /*AEvent*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().toolTipBase());
    painter.setPen(palette().toolTipText().color());
    // The pen draws one pixel past the rectangle's width and height, so without the shrink the
    // right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TBalloonWindow::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton) {
        Q_EMIT Clicked();
    }
}

// Waits for the request line before any window exists. Gives 2 when there is no line or it cannot
// be decoded, otherwise the event loop's code, which is 0 after quit().
int RunBalloonHelper(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Grabwire"));
    std::string line;
    if (!std::getline(std::cin, line)) {
        return 2;
    }
    const std::optional<TBalloonRequest> request
        = DecodeBalloonRequest(QByteArray::fromStdString(line));
    if (!request) {
        std::fputs("Grabwire: not a balloon request\n", stderr);
        return 2;
    }
    TBalloonWindow balloon(request->Notice);
    QObject::connect(&balloon, &TBalloonWindow::Clicked, &app, [] {
        std::fputs("clicked\n", stdout);
        // Output into a pipe is block-buffered; the flush sends the click at once.
        std::fflush(stdout);
        QApplication::quit();
    });
    // The program replaces the balloon or ends: its end of the pipe closes.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            // A closed input stays readable, so the notifier would keep firing until the loop
            // ends.
            input.setEnabled(false);
            QApplication::quit();
        }
    });
    // The position depends on the final size, so the layout is settled before the move.
    balloon.adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(request->Anchor.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    balloon.move(BalloonPosition(request->Anchor, balloon.size(),
                                 screen != nullptr ? screen->availableGeometry() : QRect()));
    balloon.show();
    // With zero or less no timer runs, and the balloon stays until a click or the end of the
    // input.
    if (request->Notice.TimeoutMs > 0) {
        QTimer::singleShot(request->Notice.TimeoutMs, &app, &QApplication::quit);
    }
    return QApplication::exec();
}

TBalloonProcess::TBalloonProcess(QObject* AParent)
    : QObject(AParent)
{
}

TBalloonProcess::~TBalloonProcess()
{
    Stop();
}

void TBalloonProcess::Stop()
{
    if (FProcess) {
        // Its last words are no longer this balloon's; the process's own end kills and reaps it.
        FProcess->disconnect(this);
        FProcess.reset();
    }
}

bool TBalloonProcess::Show(const TDesktopNotice& ANotice, const QRect& AAnchor)
{
    const THelperCommand& command = HelperCommand();
    // Checked before Stop, so a refused notice leaves the balloon already showing in place.
    if (command.Program.isEmpty() || AAnchor.isEmpty()) {
        return false;
    }
    Stop();
    FProcess = std::make_unique<QProcess>();
    QProcess* process = FProcess.get();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        // An incomplete line stays buffered until its newline arrives.
        while (process->canReadLine()) {
            if (process->readLine().trimmed() == kClicked) {
                Q_EMIT Clicked();
            }
        }
    });
    // The notice is captured by value because the error may arrive after Show has returned true.
    // Only a failed start hands it back; a helper that ends later does not.
    connect(process, &QProcess::errorOccurred, this,
            [this, ANotice](QProcess::ProcessError AError) {
                if (AError == QProcess::FailedToStart) {
                    VxLog(QStringLiteral("The balloon helper could not start"));
                    Q_EMIT Failed(ANotice);
                }
            });
    process->start(command.Program, command.Arguments);
    // The write channel must stay open afterwards: the helper takes the end of its input as the
    // order to quit.
    process->write(EncodeBalloonRequest({ANotice, AAnchor}));
    return true;
}

} // namespace grabwire
