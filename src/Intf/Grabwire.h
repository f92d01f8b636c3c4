#pragma once

#include "Intf/Config.h"
#include "Intf/Localizer.h"
#include "Intf/UploadHistory.h"
#include "Intf/UploadRequest.h"

#include <QImage>
#include <QString>

namespace grabwire {

// The application object: settings, texts, history, and every publish and upload command.
class IGrabwire : public virtual IInterface {
public:
    static constexpr const char* IID = "{949A70E8-4420-4C75-8959-48C047E3FB4D}";
    virtual IPtr<IConfig> Config() = 0;
    virtual IPtr<ILocalizer> Localizer() = 0;
    virtual IPtr<IUploadHistory> History() = 0;
    // Writes the picture to a new temporary file in AFormat (0 automatic, 1 PNG, 2 JPEG).
    virtual QString SaveBitmap(const QImage& ABitmap, int AFormat) = 0;
    virtual void LoadSettings() = 0;
    // Lets the user choose files, then sends them.
    virtual void PublishFiles() = 0;
    // Sends files and folders (one path, or several joined by CR).
    virtual void PublishFiles(const QString& AFiles) = 0;
    virtual void UploadFiles(IPtr<IUploadFile> AFile) = 0;
    virtual void UploadFile(IPtr<IUploadFile> AFile) = 0;
    virtual void UploadImage(IPtr<IUploadFile> AFile) = 0;
    virtual void CheckUpdates(bool AShowTip, bool ACheckTime) = 0;
};

} // namespace grabwire
