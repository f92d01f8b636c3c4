#include "UI/WindowsPresenter.h"

#include "Utils/Logger.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <algorithm>

namespace grabwire {

namespace {

void NotAvailable(const QString& AWindow)
{
    VxLog(QStringLiteral("TWindowsPresenter: the %s is not available in this version"), {AWindow});
}

} // namespace

void TWindowsPresenter::ShowFilesWindow(const QString&)
{
    NotAvailable(QStringLiteral("files window"));
}

TWindowsPresenter::TWindowsPresenter(IPtr<IConfig> AConfig, TEditImageCommands AEditCommands)
    : FConfig(std::move(AConfig))
    , FEditCommands(std::move(AEditCommands))
{
}

TWindowsPresenter::~TWindowsPresenter() = default;

void TWindowsPresenter::ShowImageEditWindow(const QImage& APicture, const QString& ACaption)
{
    auto window = MakeForm<TEditImageForm>(FConfig, FEditCommands);
    window->edtCaption.setText(ACaption);
    window->SetEditImage(APicture);
    TEditImageForm* shown = window.get();
    // A closed window goes once its close has been handled.
    QObject::connect(shown, &TCustomGRWForm::Closed, shown, [this, shown] {
        QTimer::singleShot(0, shown, [this, shown] { Forget(shown); });
    });
    FEditWindows.push_back(std::move(window));
    shown->show();
    // In front of all windows once.
    shown->raise();
    shown->activateWindow();
}

void TWindowsPresenter::Forget(TEditImageForm* AWindow)
{
    const auto found = std::find_if(FEditWindows.begin(), FEditWindows.end(),
                                    [&](const auto& AOpen) { return AOpen.get() == AWindow; });
    if (found != FEditWindows.end()) {
        FEditWindows.erase(found);
    }
}

void TWindowsPresenter::ShowTextWindow(const QString&)
{
    NotAvailable(QStringLiteral("text window"));
}

QStringList TWindowsPresenter::AskForFiles()
{
    return QFileDialog::getOpenFileNames(nullptr, QStringLiteral("Grabwire"), QDir::homePath());
}

bool TWindowsPresenter::UpdateWindowOpen()
{
    return false;
}

void TWindowsPresenter::ShowUpdateWindow(IPtr<IVersion>)
{
    NotAvailable(QStringLiteral("update window"));
}

} // namespace grabwire
