#include "UI/WindowsPresenter.h"

#include "Utils/Logger.h"

#include <QDir>
#include <QFileDialog>

namespace grabwire {

namespace {

void NotAvailable(const QString& AWindow)
{
    VxLog(QStringLiteral("TWindowsPresenter: the %s is not available in this version"), {AWindow});
}

} // namespace

TWindowsPresenter::TWindowsPresenter(IPtr<IConfig> AConfig, TSendCommands ACommands)
    : FConfig(std::move(AConfig))
    , FCommands(std::move(ACommands))
{
}

TWindowsPresenter::~TWindowsPresenter() = default;

void TWindowsPresenter::ShowFilesWindow(const QString& AFiles)
{
    auto window = MakeForm<TUploadFilesForm>(FConfig, FCommands);
    window->SetFiles(AFiles);
    Keep(std::move(window));
}

void TWindowsPresenter::ShowImageEditWindow(const QImage& APicture, const QString& ACaption)
{
    auto window = MakeForm<TEditImageForm>(FConfig, FCommands);
    window->edtCaption.setText(ACaption);
    window->SetEditImage(APicture);
    Keep(std::move(window));
}

void TWindowsPresenter::ShowTextWindow(const QString& AText)
{
    auto window = MakeForm<TEditTextForm>(FConfig, FCommands);
    window->SetText(AText);
    Keep(std::move(window));
}

void TWindowsPresenter::Keep(std::unique_ptr<TCustomEditForm> AWindow)
{
    TCustomEditForm& shown = FWindows.Keep(std::move(AWindow));
    shown.show();
    // In front of all windows once.
    shown.raise();
    shown.activateWindow();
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
