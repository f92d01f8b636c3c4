#include "UI/CustomForm.h"

#include "Platform/CompositorWatch.h"
#include "Platform/PrivateFonts.h"
#include "UI/TrayIcon.h"
#include "Utils/Localizer.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>

namespace grabwire {

QString LocalizedText(int AId, const QString& ADefault)
{
    const QString text = StrLib(AId);
    return text.isEmpty() ? ADefault : text;
}

void SetLocalizedText(QWidget& AWidget, int AId)
{
    if (auto* label = qobject_cast<QLabel*>(&AWidget)) {
        label->setText(LocalizedText(AId, label->text()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(&AWidget)) {
        button->setText(LocalizedText(AId, button->text()));
    }
}

TCustomGRWForm::TCustomGRWForm(QWidget* AParent, Qt::WindowFlags AFlags, bool AShowsText)
    : QWidget(AParent, AFlags | Qt::Window)
    , FHintManager(std::make_unique<THintManager>(this))
{
    if (AShowsText) {
        EnsureProgramFonts();
    }
    setContentsMargins(Padding, Padding, Padding, Padding);
    // The program's picture, the same for every window.
    setWindowIcon(TrayIconFrame(0));
}

TCustomGRWForm::~TCustomGRWForm() = default;

void TCustomGRWForm::SetupHints()
{
    FHintManager->Clear();
}

void TCustomGRWForm::Localize()
{
    SetupHints();
}

int TCustomGRWForm::ShowModal()
{
    FModalResult = mrNone;
    QEventLoop loop;
    FModalLoop = &loop;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    if (FModalResult == mrNone) {
        loop.exec(QEventLoop::DialogExec);
    }
    FModalLoop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return FModalResult;
}

void TCustomGRWForm::SetModalResult(int AResult)
{
    FModalResult = AResult;
    if (FModalLoop != nullptr && AResult != mrNone) {
        FModalLoop->quit();
    }
}

int TCustomGRWForm::ShadowMargin() const
{
    return FShadowMargin && CompositorWatch().Active() && !isMaximized() ? Padding : 0;
}

void TCustomGRWForm::UseShadowMargin()
{
    FShadowMargin = true;
    // Always translucent: the window's surface is made once, and a compositing manager may
    // start later.
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&CompositorWatch(), &TCompositorWatch::ActiveChanged, this,
            &TCustomGRWForm::ApplyShadowMargin);
    ApplyShadowMargin();
}

void TCustomGRWForm::ApplyShadowMargin()
{
    const int margin = ShadowMargin();
    setContentsMargins(margin, margin, margin, margin);
    update();
}

void TCustomGRWForm::changeEvent(QEvent* AEvent)
{
    QWidget::changeEvent(AEvent);
    if (FShadowMargin && AEvent->type() == QEvent::WindowStateChange) {
        ApplyShadowMargin();
    }
}

void TCustomGRWForm::paintEvent(QPaintEvent* AEvent)
{
    QWidget::paintEvent(AEvent);
    if (FShadowMargin && !CompositorWatch().Active()) {
        // Nothing shows through without a compositing manager: the corners the panels leave
        // get the window's colour instead of black.
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
    }
}

void TCustomGRWForm::closeEvent(QCloseEvent* AEvent)
{
    QWidget::closeEvent(AEvent);
    if (FModalLoop != nullptr && FModalResult == mrNone) {
        SetModalResult(mrCancel);
    }
    Q_EMIT Closed();
}

} // namespace grabwire
