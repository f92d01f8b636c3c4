#include "Platform/PrivateFonts.h"

#include "Utils/Logger.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

#include <utility>

namespace grabwire {

int LoadPrivateFont(const QString& AName)
{
    const QResource resource(QStringLiteral(":/FNT_") + AName);
    if (!resource.isValid()) {
        return -1;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        VxLog(QStringLiteral("LoadPrivateFont: no GUI application for \"%s\""), {AName});
        return -1;
    }
    // The fonts are stored uncompressed, so this reads the program's own pages without a copy.
    const int handle = QFontDatabase::addApplicationFontFromData(resource.uncompressedData());
    const QStringList families = QFontDatabase::applicationFontFamilies(handle);
    if (handle < 0 || families.isEmpty()) {
        VxLog(QStringLiteral("LoadPrivateFont: \"%s\" is not a font"), {AName});
        return -1;
    }
    QFont::insertSubstitution(QStringLiteral("GRW_") + AName, families.first());
    return handle;
}

namespace {

std::function<void()>& ProgramFontsLoader()
{
    static std::function<void()> loader;
    return loader;
}

} // namespace

void SetProgramFontsLoader(std::function<void()> ALoader)
{
    ProgramFontsLoader() = std::move(ALoader);
}

void EnsureProgramFonts()
{
    // Taken out before it runs: the loader runs once, whatever it does.
    if (const std::function<void()> loader = std::exchange(ProgramFontsLoader(), {})) {
        loader();
    }
}

} // namespace grabwire
