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

void TWindowsPresenter::ShowFilesWindow(const QString&)
{
    NotAvailable(QStringLiteral("files window"));
}

void TWindowsPresenter::ShowImageEditWindow(const QImage&, const QString&)
{
    NotAvailable(QStringLiteral("image edit window"));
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
