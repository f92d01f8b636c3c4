#pragma once

#include "Intf/Config.h"
#include "Intf/EnginePresenters.h"
#include "UI/EditImageForm.h"
#include "UI/SendForms.h"
#include "UI/UpdateForm.h"

#include <memory>
#include <vector>

#include <QPointer>

namespace grabwire {

// The engine's commands behind the send windows: each upload tells ADone how it ended.
struct TUploadCommands {
    std::function<void(IPtr<IUploadFile>, TUploadDone)> UploadImage;
    std::function<void(IPtr<IUploadFile>, TUploadDone)> UploadFile;
    std::function<void(IPtr<IUploadFile>, TUploadDone)> UploadFiles;
    std::function<void()> TipCopied;
    // Ends the program (the update window, once it has handed on the new version's file).
    std::function<void()> EndProgram;
};

// The engine's view of the program's windows: the image edit, files and text windows, the
// system's open-file dialog for the file choice. A send window hides while its upload runs and
// comes back when the upload fails or is cancelled; it is freed when it closes. There is at most
// one update window, freed when it closes too.
class TWindowsPresenter final : public TRefCounted<IWindowsPresenter> {
public:
    TWindowsPresenter(IPtr<IConfig> AConfig, TUploadCommands ACommands);
    ~TWindowsPresenter() override;

    void ShowFilesWindow(const QString& AFiles) override;
    void ShowImageEditWindow(const QImage& APicture, const QString& ACaption) override;
    void ShowTextWindow(const QString& AText) override;
    QStringList AskForFiles() override;
    bool UpdateWindowOpen() override;
    void ShowUpdateWindow(IPtr<IVersion> AVersion, bool AAsked) override;

    // The send windows open now.
    const std::vector<std::unique_ptr<TCustomEditForm>>& Windows() const
    {
        return FWindows.Items();
    }
    // The open update window, or none.
    TUpdateForm* UpdateForm() const;

private:
    // The window a send window's commands belong to, known once it is built.
    using TWindowRef = std::shared_ptr<QPointer<TCustomEditForm>>;

    // The commands of one send window: its uploads report their end to it.
    TSendCommands CommandsFor(const TWindowRef& AWindow) const;
    // Builds a send window with its own commands.
    template <class TWindow> std::unique_ptr<TWindow> MakeSendWindow();
    // Shows the window and keeps it until it closes.
    void Keep(std::unique_ptr<TCustomEditForm> AWindow);

    IPtr<IConfig> FConfig;
    TUploadCommands FCommands;
    TOpenWindows<TCustomEditForm> FWindows;
    TOpenWindows<TUpdateForm> FUpdateWindows;
};

} // namespace grabwire
