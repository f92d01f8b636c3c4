#pragma once

#include "Intf/Config.h"
#include "Intf/EnginePresenters.h"
#include "UI/EditImageForm.h"

#include <memory>
#include <vector>

namespace grabwire {

// The engine's view of the program's windows: the image edit windows (each freed when it
// closes), the system's open-file dialog for the file choice. The files, text and update
// windows are not part of the program yet: asking for one is logged.
class TWindowsPresenter final : public TRefCounted<IWindowsPresenter> {
public:
    TWindowsPresenter(IPtr<IConfig> AConfig, TEditImageCommands AEditCommands);
    ~TWindowsPresenter() override;

    void ShowFilesWindow(const QString& AFiles) override;
    void ShowImageEditWindow(const QImage& APicture, const QString& ACaption) override;
    void ShowTextWindow(const QString& AText) override;
    QStringList AskForFiles() override;
    bool UpdateWindowOpen() override;
    void ShowUpdateWindow(IPtr<IVersion> AVersion) override;

    // The image edit windows open now.
    const std::vector<std::unique_ptr<TEditImageForm>>& EditWindows() const { return FEditWindows; }

private:
    void Forget(TEditImageForm* AWindow);

    IPtr<IConfig> FConfig;
    TEditImageCommands FEditCommands;
    std::vector<std::unique_ptr<TEditImageForm>> FEditWindows;
};

} // namespace grabwire
