#include "Classes/Localizer.h"

#include "Utils/Exceptions.h"
#include "Utils/Format.h"
#include "Utils/Logger.h"
#include "Utils/Utils.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <mutex>

namespace grabwire {

namespace {

QString KeyOf(int32_t AStrID)
{
    return QStringLiteral("%1")
        .arg(static_cast<uint16_t>(AStrID), 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString Lookup(const TLanguageEntries& AEntries, int32_t AStrID)
{
    return AEntries.value(KeyOf(AStrID)).replace(u'_', u' ');
}

QString WithLineBreaks(QString AText)
{
    return AText.replace(QStringLiteral("#$D"), QStringLiteral("\r\n"));
}

} // namespace

TLanguageEntries ReadLanguageFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EInOutError(
            QStringLiteral("Cannot open \"%1\": %2").arg(AFileName, file.errorString()));
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    TLanguageEntries entries;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0) {
            continue;
        }
        const QString name = line.left(equals).trimmed().toString().toUpper();
        // The first entry of a name wins, as a lookup from the top of the file would find it.
        if (!entries.contains(name)) {
            entries.insert(name, line.mid(equals + 1).toString());
        }
    }
    return entries;
}

// --- TLanguage ----------------------------------------------------------------------------

TLanguage::TLanguage(int32_t ALocID, const QString& AName, const QString& AFileName)
    : FFileName(AFileName)
    , FLocaleID(ALocID)
    , FName(AName)
{
}

int32_t TLanguage::LocaleID()
{
    TLockGuard guard(*this);
    return FLocaleID;
}

QString TLanguage::Name()
{
    TLockGuard guard(*this);
    return FName;
}

QString TLanguage::FileName()
{
    TLockGuard guard(*this);
    return FFileName;
}

// --- TLanguageList ------------------------------------------------------------------------

TLanguageList::TLanguageList(QString AFolder)
    : TInterfacedObjectList<TLanguage>(true)
    , FFolder(std::move(AFolder))
{
    RefreshList();
}

IPtr<ILanguage> TLanguageList::Items(int32_t AIndex)
{
    return IPtr<ILanguage>(ItemAt(AIndex));
}

IPtr<ILanguage> TLanguageList::AddItem(int32_t ALocID, const QString& AName,
                                       const QString& AFileName)
{
    TLockGuard guard(*this);
    if (TLanguage* existing = FindByLocID(ALocID)) {
        return IPtr<ILanguage>(existing);
    }
    return IPtr<ILanguage>(TInterfacedObjectList<TLanguage>::AddItem(
        MakeIntf<TLanguage>(ALocID, AName, AFileName).get()));
}

void TLanguageList::RefreshList()
{
    TLockGuard guard(*this);
    const QDir folder(FFolder);
    if (FFolder.isEmpty() || !folder.exists()) {
        throw EInOutError(QStringLiteral("Localization files not found"));
    }
    // Unreadable files are listed too: reading them fails, and the failure is logged. The
    // extension is compared here: a name filter would start the pattern engine for it.
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (!name.endsWith(QStringLiteral(".lng"), Qt::CaseInsensitive)) {
            continue;
        }
        const QString path = folder.filePath(name);
        try {
            const TLanguageEntries entries = ReadLanguageFile(path);
            const auto locale = entries.constFind(QStringLiteral("LOCALEID"));
            const auto language = entries.constFind(QStringLiteral("NAME"));
            if (locale == entries.constEnd() || language == entries.constEnd()) {
                continue;
            }
            bool ok = false;
            const int32_t id = locale->trimmed().toInt(&ok, 16);
            if (ok) {
                AddItem(id, *language, path);
            }
        } catch (const std::exception& E) {
            VxLogException(E, QStringLiteral(" TLanguageList.DoRefresh "));
        }
    }
}

TLanguage* TLanguageList::FindByLocID(int32_t ALocID)
{
    TLanguage* found = nullptr;
    ForEachObject([&](TLanguage* ALanguage) {
        if (ALanguage->LocaleID() == ALocID) {
            found = ALanguage;
            return true;
        }
        return false;
    });
    return found;
}

bool TLanguageList::Exists(int32_t ALocID)
{
    return FindByLocID(ALocID) != nullptr;
}

// --- TLocalizer ---------------------------------------------------------------------------

TLocalizer::TLocalizer(const QString& AFolder)
    : FLanguages(MakeIntf<TLanguageList>(AFolder.isEmpty() ? DefaultFolder() : AFolder))
{
}

QString TLocalizer::DefaultFolder()
{
    // "Lngs" next to the program in the build folder, the shared data folder when installed.
    return ProgramFilePath(GetAppPath(), QStringLiteral("Lngs"),
                           QStringLiteral("../share/grabwire/Lngs"))
        + u'/';
}

QString TLocalizer::GetString(int32_t AStrID)
{
    TLockGuard guard(*this);
    return Lookup(FStrings, AStrID);
}

QString TLocalizer::GetString(int32_t ALocID, int32_t AStrID)
{
    TLockGuard guard(*this);
    if (ALocID == FLocaleID) {
        return Lookup(FStrings, AStrID);
    }
    const TLanguage* language = FLanguages->FindByLocID(ALocID);
    if (language == nullptr) {
        return {};
    }
    return Lookup(ReadLanguageFile(const_cast<TLanguage*>(language)->FileName()), AStrID);
}

QString TLocalizer::Text(int32_t AStrID)
{
    return WithLineBreaks(GetString(AStrID));
}

QString TLocalizer::TextIn(int32_t AStrID, int32_t ALocID)
{
    return WithLineBreaks(GetString(ALocID, AStrID));
}

int32_t TLocalizer::GetLocaleID()
{
    TLockGuard guard(*this);
    return FLocaleID;
}

void TLocalizer::SetLocaleID(int32_t AValue)
{
    TLockGuard guard(*this);
    TLanguage* language = FLanguages->FindByLocID(AValue);
    if (language == nullptr) {
        language = FLanguages->FindByLocID(1033);
    }
    if (language == nullptr) {
        return;
    }
    FStrings = ReadLanguageFile(language->FileName());
    FLocaleID = AValue;
}

IPtr<ILanguageList> TLocalizer::Languages()
{
    return IPtr<ILanguageList>(FLanguages.get());
}

QString TLocalizer::LanguageName()
{
    TLockGuard guard(*this);
    return FStrings.value(QStringLiteral("NAME"));
}

} // namespace grabwire
