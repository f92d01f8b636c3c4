#pragma once

#include "Intf/EnginePresenters.h"

namespace grabwire {

// The engine's view of the program's windows. The file choice is the system's open-file dialog;
// the send, text and update windows are not part of the program yet: asking for one is logged.
class TWindowsPresenter final : public TRefCounted<IWindowsPresenter> {
public:
    void ShowFilesWindow(const QString& AFiles) override;
    void ShowImageEditWindow(const QImage& APicture, const QString& ACaption) override;
    void ShowTextWindow(const QString& AText) override;
    QStringList AskForFiles() override;
    bool UpdateWindowOpen() override;
    void ShowUpdateWindow(IPtr<IVersion> AVersion) override;
};

} // namespace grabwire
