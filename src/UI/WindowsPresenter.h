#pragma once

#include "Intf/Config.h"
#include "Intf/EnginePresenters.h"
#include "UI/EditImageForm.h"
#include "UI/SendForms.h"

#include <memory>
#include <vector>

namespace grabwire {

// The engine's view of the program's windows: the image edit, files and text windows (each
// freed when it closes), the system's open-file dialog for the file choice. The update window
// is not part of the program yet: asking for it is logged.
class TWindowsPresenter final : public TRefCounted<IWindowsPresenter> {
public:
    TWindowsPresenter(IPtr<IConfig> AConfig, TSendCommands ACommands);
    ~TWindowsPresenter() override;

    void ShowFilesWindow(const QString& AFiles) override;
    void ShowImageEditWindow(const QImage& APicture, const QString& ACaption) override;
    void ShowTextWindow(const QString& AText) override;
    QStringList AskForFiles() override;
    bool UpdateWindowOpen() override;
    void ShowUpdateWindow(IPtr<IVersion> AVersion) override;

    // The send windows open now.
    const std::vector<std::unique_ptr<TCustomEditForm>>& Windows() const
    {
        return FWindows.Items();
    }

private:
    // Shows the window and keeps it until it closes.
    void Keep(std::unique_ptr<TCustomEditForm> AWindow);

    IPtr<IConfig> FConfig;
    TSendCommands FCommands;
    TOpenWindows<TCustomEditForm> FWindows;
};

} // namespace grabwire
