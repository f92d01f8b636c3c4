#pragma once

#include "Classes/Base.h"
#include "Intf/Localizer.h"
#include "Utils/Localizer.h"

#include <QHash>
#include <QString>

namespace grabwire {

class TLanguage final : public TInterfacedObjectADC, public ILanguage {
public:
    TLanguage(int32_t ALocID, const QString& AName, const QString& AFileName);

    int32_t LocaleID() override;
    QString Name() override;
    QString FileName() override;

private:
    QString FFileName;
    int32_t FLocaleID;
    QString FName;
};

// The languages whose files lie in the language folder ("Lngs/" next to the program).
class TLanguageList final : public TInterfacedObjectList<TLanguage>, public ILanguageList {
public:
    // Lists the folder at once; raises "Localization files not found" when it is missing.
    explicit TLanguageList(QString AFolder);

    IPtr<ILanguage> Items(int32_t AIndex) override;
    IPtr<ILanguage> AddItem(int32_t ALocID, const QString& AName,
                            const QString& AFileName) override;
    void RefreshList() override;
    bool Exists(int32_t ALocID) override;

    // The listed language with ALocID, or null.
    TLanguage* FindByLocID(int32_t ALocID);

private:
    QString FFolder;
};

// The entries of a language file, by upper-case name.
using TLanguageEntries = QHash<QString, QString>;
// Reads a language file (UTF-8 name=value lines); raises EInOutError when it cannot.
TLanguageEntries ReadLanguageFile(const QString& AFileName);

class TLocalizer final : public TInterfacedObjectADC, public ILocalizer {
public:
    // AFolder: the language folder; empty for "Lngs/" next to the program (installed:
    // "../share/grabwire/Lngs/" from the program's folder).
    explicit TLocalizer(const QString& AFolder = {});

    QString Text(int32_t AStrID) override;
    QString TextIn(int32_t AStrID, int32_t ALocID) override;
    int32_t GetLocaleID() override;
    void SetLocaleID(int32_t AValue) override;
    IPtr<ILanguageList> Languages() override;
    QString LanguageName() override;

    // The text with "_" turned into blanks (line-break escapes stay).
    QString GetString(int32_t AStrID);
    QString GetString(int32_t ALocID, int32_t AStrID);

    static QString DefaultFolder();

private:
    int32_t FLocaleID = 0;
    IPtr<TLanguageList> FLanguages;
    TLanguageEntries FStrings;
};

} // namespace grabwire
