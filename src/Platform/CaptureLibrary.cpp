#include "Platform/CaptureLibrary.h"

#include "Utils/Logger.h"
#include "Utils/Utils.h"

#include <QCoreApplication>
#include <QLibrary>

#include <exception>

namespace grabwire {

namespace {

// The library for one call: loaded at construction, unloaded at the end of the scope.
class TLoadedLibrary {
public:
    explicit TLoadedLibrary(const QString& AFileName)
        : FLibrary(AFileName)
    {
        if (!FLibrary.load()) {
            VxLog(QStringLiteral("Capture library not loaded: %1").arg(FLibrary.errorString()));
        }
    }
    ~TLoadedLibrary()
    {
        if (FLibrary.isLoaded()) {
            FLibrary.unload();
        }
    }
    TLoadedLibrary(const TLoadedLibrary&) = delete;
    TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;

    // The export, or null (logged) when the library is missing or lacks it.
    template <class TFunc> TFunc Resolve(const char* AName)
    {
        if (!FLibrary.isLoaded()) {
            return nullptr;
        }
        auto function = reinterpret_cast<TFunc>(FLibrary.resolve(AName));
        if (!function) {
            VxLog(QStringLiteral("Capture library export %1 not found: %2")
                      .arg(QString::fromLatin1(AName), FLibrary.errorString()));
        }
        return function;
    }

private:
    QLibrary FLibrary;
};

} // namespace

TCaptureLibrary::TCaptureLibrary(QString AFileName)
    : FFileName(AFileName.isEmpty() ? DefaultFileName() : std::move(AFileName))
{
}

QString TCaptureLibrary::DefaultFileName()
{
    // Next to the program in the build folder, in the program's own library folder when
    // installed.
    const QString name = QString::fromLatin1(CaptureLibraryName);
    return ProgramFilePath(QCoreApplication::applicationDirPath(), name,
                           QStringLiteral("../lib/grabwire/") + name);
}

TRegionCaptureResult TCaptureLibrary::CaptureScreenRegion(IConfig* AConfig,
                                                          ILocalizer* ALocalizer) const
{
    TRegionCaptureResult result;
    TLoadedLibrary library(FFileName);
    const auto capture = library.Resolve<TCaptureScreenRegionFunc>(CaptureScreenRegionExport);
    if (!capture) {
        return result;
    }
    TWordBool uploadNow = WordBoolFalse;
    TWordBool copyOnly = WordBoolFalse;
    TWordBool reserved = WordBoolFalse;
    result.Captured = capture(AConfig, ALocalizer, &uploadNow, &copyOnly, &reserved) != 0;
    result.UploadNow = result.Captured && uploadNow != 0;
    result.CopyOnly = result.Captured && copyOnly != 0;
    return result;
}

bool TCaptureLibrary::CaptureClipboardHTML(IConfig* AConfig) const
{
    TLoadedLibrary library(FFileName);
    const auto render = library.Resolve<TCaptureClipboardHTMLFunc>(CaptureClipboardHTMLExport);
    return render && render(AConfig) != 0;
}

} // namespace grabwire
