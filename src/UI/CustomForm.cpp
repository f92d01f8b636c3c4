#include "UI/CustomForm.h"

#include "UI/TrayIcon.h"
#include "Utils/Localizer.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLabel>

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

TCustomGRWForm::TCustomGRWForm(QWidget* AParent, Qt::WindowFlags AFlags)
    : QWidget(AParent, AFlags | Qt::Window)
    , FHintManager(std::make_unique<THintManager>(this))
{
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

void TCustomGRWForm::closeEvent(QCloseEvent* AEvent)
{
    QWidget::closeEvent(AEvent);
    if (FModalLoop != nullptr && FModalResult == mrNone) {
        SetModalResult(mrCancel);
    }
    Q_EMIT Closed();
}

} // namespace grabwire
