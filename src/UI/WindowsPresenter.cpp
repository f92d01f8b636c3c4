/*
 * Builds, shows and keeps the windows through which a picture, files or a text are sent, and the
 * one that offers a newer version. A send window is made with its own wrapped upload commands,
 * filled with its content and then passed to Keep, which shows it. The wrappers tell that window
 * when its upload starts and ends, through a pointer that turns null once the window is freed. The
 * update window has a list of its own and is reused while it is visible.
 */
#include "UI/WindowsPresenter.h"

#include "Logic/AppThreads.h"
#include "Platform/DesktopOpener.h"
#include "Utils/Logger.h"

#include <QDir>
#include <QFileDialog>

namespace grabwire {

TWindowsPresenter::TWindowsPresenter(IPtr<IConfig> AConfig, TUploadCommands ACommands)
    : FConfig(std::move(AConfig))
    , FCommands(std::move(ACommands))
{
}

TWindowsPresenter::~TWindowsPresenter() = default;

// The window does not exist yet when its commands are made: AWindow is still null here and is read
// only when an upload starts.
TSendCommands TWindowsPresenter::CommandsFor(const TWindowRef& AWindow) const
{
    using TUpload = std::function<void(IPtr<IUploadFile>, TUploadDone)>;
    const auto handOn
        = [&AWindow](const TUpload& AUpload) -> std::function<void(IPtr<IUploadFile>)> {
        // An empty command stays empty; wrapped, it would look callable and throw
        // std::bad_function_call when used.
        if (!AUpload) {
            return {};
        }
        // Copies the shared pointer, because the reference handOn holds ends with this call.
        return [AWindow, AUpload](IPtr<IUploadFile> AFile) {
            const QPointer<TCustomEditForm> window = *AWindow;
            if (window) {
                // Told first, so that an upload that ends within the call below still reports its
                // end after its start.
                window->UploadStarted();
            }
            // A window the program has freed meanwhile is told nothing.
            AUpload(std::move(AFile), [window](TUploadOutcome AOutcome) {
                if (window) {
                    window->UploadEnded(AOutcome);
                }
            });
        };
    };
    TSendCommands commands;
    commands.UploadImage = handOn(FCommands.UploadImage);
    commands.UploadFile = handOn(FCommands.UploadFile);
    commands.UploadFiles = handOn(FCommands.UploadFiles);
    commands.TipCopied = FCommands.TipCopied;
    return commands;
}

template <class TWindow> std::unique_ptr<TWindow> TWindowsPresenter::MakeSendWindow()
{
    const auto ref = std::make_shared<QPointer<TCustomEditForm>>();
    auto window = MakeForm<TWindow>(FConfig, CommandsFor(ref));
    *ref = window.get();
    return window;
}

void TWindowsPresenter::ShowFilesWindow(const QString& AFiles)
{
    auto window = MakeSendWindow<TUploadFilesForm>();
    window->SetFiles(AFiles);
    Keep(std::move(window));
}

void TWindowsPresenter::ShowImageEditWindow(const QImage& APicture, const QString& ACaption)
{
    auto window = MakeSendWindow<TEditImageForm>();
    window->edtCaption.setText(ACaption);
    window->SetEditImage(APicture);
    Keep(std::move(window));
}

void TWindowsPresenter::ShowTextWindow(const QString& AText)
{
    auto window = MakeSendWindow<TEditTextForm>();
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
    // Blocks until the dialog is closed; a cancelled one gives an empty list.
    return QFileDialog::getOpenFileNames(nullptr, QStringLiteral("Grabwire"), QDir::homePath());
}

TUpdateForm* TWindowsPresenter::UpdateForm() const
{
    const auto& open = FUpdateWindows.Items();
    // A window that closed is freed a moment later: until then it counts as gone.
    for (const auto& window : open) {
        if (window->isVisible()) {
            return window.get();
        }
    }
    return nullptr;
}

bool TWindowsPresenter::UpdateWindowOpen()
{
    return UpdateForm() != nullptr;
}

void TWindowsPresenter::ShowUpdateWindow(IPtr<IVersion> AVersion, bool AAsked)
{
    // A visible window keeps the version it was given and AVersion is dropped; it takes the focus
    // only when AAsked is set.
    if (TUpdateForm* open = UpdateForm()) {
        open->raise();
        if (AAsked) {
            open->activateWindow();
        }
        return;
    }
    TUpdateCommands commands;
    commands.SendDownload = [](std::unique_ptr<TWebOperation> AOperation) {
        // Checked when the download is sent, not when the window is built. On false the operation
        // is destroyed with the parameter.
        if (UploadThread == nullptr) {
            return false;
        }
        UploadThread->SendCommand(std::move(AOperation));
        return true;
    };
    commands.OpenInstaller = &OpenWithDesktop;
    commands.EndProgram = FCommands.EndProgram;
    auto window = MakeForm<TUpdateForm>(FConfig, std::move(commands));
    window->SetVersion(std::move(AVersion));
    TUpdateForm& shown = FUpdateWindows.Keep(std::move(window));
    VxLog(QStringLiteral("TWindowsPresenter: the update window is shown"));
    // The daily check's window appears while the user may be typing elsewhere (the first start's
    // settings window, another program): a Space or Enter meant for that must not press Update.
    shown.setAttribute(Qt::WA_ShowWithoutActivating, !AAsked);
    shown.show();
    shown.raise();
    if (AAsked) {
        shown.activateWindow();
    }
}

} // namespace grabwire
