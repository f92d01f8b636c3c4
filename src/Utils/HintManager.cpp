#include "Utils/HintManager.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace grabwire {

namespace {

constexpr int kTextX = 5;
constexpr int kTitleYBelow = 10;
constexpr int kTitleYAbove = 4;
constexpr int kMinHeight = 35;
constexpr int kLinesBottom = 6;

} // namespace

THint::THint(QWidget* AControl, const QString& AText)
    : FControl(AControl)
{
    const QStringList parts = AText.split(u'|');
    FText = parts.value(0);
    for (size_t i = 0; i < FHints.size(); ++i) {
        FHints[i] = parts.value(static_cast<int>(i) + 1);
    }
}

QString THint::Hint(int ALine) const
{
    return ALine >= 1 && ALine <= static_cast<int>(FHints.size())
        ? FHints[static_cast<size_t>(ALine - 1)]
        : QString();
}

THintPanel::THintPanel(QWidget* AParent)
    : QWidget(AParent)
    , Title(this)
{
    setObjectName(QStringLiteral("hintstyle"));
    setProperty("styleLookup", QStringLiteral("hintstyle"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont bold = Title.font();
    bold.setBold(true);
    Title.setFont(bold);
    Title.setProperty("styleLookup", QStringLiteral("hinttextstyle"));
    Title.setStyleSheet(QStringLiteral("color: #ffffff;"));
    Title.setWordWrap(false);
    for (QLabel& line : Lines) {
        line.setParent(this);
        line.setProperty("styleLookup", QStringLiteral("hinttextstyle"));
        line.setStyleSheet(QStringLiteral("color: #d3d3d3;"));
        line.setWordWrap(false);
        line.hide();
    }
    hide();
}

void THintPanel::SetCallout(bool ABottom, int AOffset)
{
    FBottom = ABottom;
    FOffset = AOffset;
    update();
}

void THintPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = FBottom
        ? QRectF(0.5, 0.5, width() - 1, height() - CalloutLength - 1)
        : QRectF(0.5, CalloutLength + 0.5, width() - 1, height() - CalloutLength - 1);
    const double left = FOffset != 0 ? FOffset : (width() - CalloutWidth) / 2.0;
    const double edge = FBottom ? box.bottom() : box.top();
    const double tip = FBottom ? height() - 0.5 : 0.5;
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    QPainterPath callout;
    callout.moveTo(left, edge);
    callout.lineTo(left + CalloutWidth / 2.0, tip);
    callout.lineTo(left + CalloutWidth, edge);
    callout.closeSubpath();
    painter.setPen(QPen(QColor(0x1a, 0x1a, 0x1a), 1));
    painter.setBrush(QColor(0x2b, 0x2b, 0x2b, 0xf0));
    painter.drawPath(path.united(callout));
}

THintManager::THintManager(QWidget* AParent)
    : FParent(AParent)
    , FHintPanel(std::make_unique<THintPanel>(AParent))
{
    FTimer.setSingleShot(false);
    connect(&FTimer, &QTimer::timeout, this, &THintManager::TimerElapsed);
    // A window that goes first takes its child panel with it: nothing is shown after that.
    connect(AParent, &QObject::destroyed, this, [this] {
        FTimer.stop();
        FActiveHint = nullptr;
        (void)FHintPanel.release();
    });
}

THintManager::~THintManager()
{
    Clear();
}

THint* THintManager::Add(QWidget* AControl, const QString& AText)
{
    if (AControl == nullptr || AText.isEmpty()) {
        return nullptr;
    }
    FHints.push_back(std::make_unique<THint>(AControl, AText));
    // Watching leaves the control's own handling of the pointer untouched.
    AControl->installEventFilter(this);
    return FHints.back().get();
}

void THintManager::Clear()
{
    FTimer.stop();
    HidePanel();
    FActiveHint = nullptr;
    for (const auto& hint : FHints) {
        if (QWidget* control = hint->Control()) {
            control->removeEventFilter(this);
        }
    }
    FHints.clear();
}

void THintManager::SetOnShowHint(TShowHintEvent AHandler)
{
    FOnShowHint = std::move(AHandler);
}

void THintManager::HidePanel()
{
    if (FHintPanel) {
        FHintPanel->hide();
    }
}

bool THintManager::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Enter) {
        Enter(qobject_cast<QWidget*>(AWatched));
    } else if (AEvent->type() == QEvent::Leave) {
        Leave();
    }
    return false;
}

void THintManager::Enter(QWidget* AControl)
{
    FTimer.stop();
    const auto found = std::find_if(FHints.begin(), FHints.end(), [&](const auto& AHint) {
        return AHint->Control() == AControl;
    });
    FActiveHint = found != FHints.end() ? found->get() : nullptr;
    if (FActiveHint == nullptr) {
        return;
    }
    FTimerTag = 0;
    FTimer.start(ShowDelayMs);
}

void THintManager::Leave()
{
    FTimer.stop();
    HidePanel();
    FActiveHint = nullptr;
}

void THintManager::TimerElapsed()
{
    FTimer.stop();
    if (FTimerTag == 1) {
        HidePanel();
        return;
    }
    Show();
    FTimerTag = 1;
    FTimer.start(ShowTimeMs);
}

void THintManager::Show()
{
    QWidget* control = FActiveHint != nullptr ? FActiveHint->Control() : nullptr;
    if (control == nullptr || !FHintPanel) {
        return;
    }
    THintPanel& panel = *FHintPanel;

    // The texts; a detail line shows only when it has one.
    panel.Title.setText(FActiveHint->Text());
    panel.Title.adjustSize();
    for (size_t i = 0; i < panel.Lines.size(); ++i) {
        QLabel& line = panel.Lines[i];
        line.setText(FActiveHint->Hint(static_cast<int>(i) + 1));
        line.adjustSize();
        line.setVisible(!line.text().isEmpty());
    }

    // Each line under the one before it, visible or not.
    panel.Title.move(kTextX, kTitleYBelow);
    const QLabel* previous = &panel.Title;
    for (QLabel& line : panel.Lines) {
        line.move(kTextX, previous->y() + previous->height());
        previous = &line;
    }

    int height = kMinHeight;
    int width = static_cast<int>(std::trunc(
                    1.1 * QFontMetrics(panel.Title.font()).horizontalAdvance(panel.Title.text())))
        + 10;
    bool anyLine = false;
    for (const QLabel& line : panel.Lines) {
        if (line.text().isEmpty()) {
            continue;
        }
        anyLine = true;
        height = line.y() + line.height();
        width = std::max(width, QFontMetrics(line.font()).horizontalAdvance(line.text()) + 10);
    }
    if (anyLine) {
        height += kLinesBottom;
    }

    // Centred under the control, in the window's coordinates.
    const QPoint at = control->mapTo(FParent.data(), QPoint(0, 0));
    const QMargins padding = FParent->contentsMargins();
    const int centre = at.x() + control->width() / 2;
    int x = centre - width / 2;
    int y = at.y() + control->height();

    const bool above = FParent->height() - padding.top() - padding.bottom() < y + height;
    if (above) {
        panel.Title.move(kTextX, kTitleYAbove);
        for (QLabel& line : panel.Lines) {
            line.move(line.x(), line.y() - (kTitleYBelow - kTitleYAbove));
        }
        y -= height + control->height();
    }
    // Pushed back inside the window, the callout still pointing at the control's centre.
    int offset = 0;
    if (FParent->width() - padding.right() - padding.left() < x + width) {
        x = FParent->width() - padding.left() - width;
        offset = centre - x - THintPanel::CalloutWidth / 2;
    } else if (x < padding.left()) {
        x = padding.left();
        offset = centre - x - THintPanel::CalloutWidth / 2;
    }

    if (FOnShowHint) {
        double dx = 0;
        double dy = 0;
        try {
            FOnShowHint(*FActiveHint, dx, dy);
            x += static_cast<int>(dx);
            y += static_cast<int>(dy);
        } catch (const std::exception&) {
            // A failing handler leaves the hint where it is.
        }
    }

    panel.setGeometry(x, y, width, height);
    panel.SetCallout(above, offset);
    panel.show();
    panel.raise();
}

} // namespace grabwire
