#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace grabwire {

// One control with its tooltip: a title line and up to five detail lines.
class THint final {
public:
    // AText: the title, then the detail lines, separated by "|" (a sixth "|" and what follows
    // it are ignored).
    THint(QWidget* AControl, const QString& AText);

    QWidget* Control() const { return FControl; }
    const QString& Text() const { return FText; }
    // ALine 1 to 5; empty for a line the text does not have.
    QString Hint(int ALine) const;

private:
    QPointer<QWidget> FControl;
    QString FText;
    std::array<QString, 5> FHints;
};

// The panel a hint is shown on: a dark box with a callout on its top or bottom edge.
class THintPanel final : public QWidget {
public:
    static constexpr int CalloutWidth = 8;
    static constexpr int CalloutLength = 6;

    explicit THintPanel(QWidget* AParent);

    // ABottom: the callout on the bottom edge (the panel is above its control). AOffset: the
    // callout's left edge from the panel's left edge; 0 centres it.
    void SetCallout(bool ABottom, int AOffset);
    bool CalloutAtBottom() const { return FBottom; }
    int CalloutOffset() const { return FOffset; }

    QLabel Title;
    std::array<QLabel, 5> Lines;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    bool FBottom = false;
    int FOffset = 0;
};

// The tooltips of one window: registered controls show their hint 500 ms after the pointer
// enters them, for 5 seconds or until it leaves. The controls' own handling of the pointer is
// left as it is. Main thread only; the window owns its manager.
class THintManager final : public QObject {
public:
    static constexpr int ShowDelayMs = 500;
    static constexpr int ShowTimeMs = 5000;

    // Lets the window shift a hint's panel by the offsets it adds.
    using TShowHintEvent = std::function<void(const THint& AHint, double& AX, double& AY)>;

    explicit THintManager(QWidget* AParent);
    ~THintManager() override;

    // Registers the control's hint; nothing for an empty text or no control.
    THint* Add(QWidget* AControl, const QString& AText);
    void Clear();
    void SetOnShowHint(TShowHintEvent AHandler);

    const std::vector<std::unique_ptr<THint>>& Hints() const { return FHints; }
    const THint* ActiveHint() const { return FActiveHint; }
    THintPanel& Panel() const { return *FHintPanel; }
    const QTimer& Timer() const { return FTimer; }
    // What the timer does when it runs out: show the hint after the delay, hide it after its
    // time.
    void TimerElapsed();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void Enter(QWidget* AControl);
    void Leave();
    void Show();
    void HidePanel();

    QPointer<QWidget> FParent;
    QTimer FTimer;
    // 0 waiting to show, 1 showing.
    int FTimerTag = 0;
    THint* FActiveHint = nullptr;
    std::unique_ptr<THintPanel> FHintPanel;
    TShowHintEvent FOnShowHint;
    std::vector<std::unique_ptr<THint>> FHints;
};

} // namespace grabwire
