#pragma once

#include "Intf/Base.h"

#include <QString>

#include <cstdint>

namespace grabwire {

class ILanguage : public virtual IInterface {
public:
    static constexpr const char* IID = "{ACA31A74-B133-4C9B-BFF0-B440D416476F}";
    virtual int32_t LocaleID() = 0;
    virtual QString Name() = 0;
    virtual QString FileName() = 0;
};

class ILanguageList : public virtual IObjectList {
public:
    static constexpr const char* IID = "{ACA31A74-B133-4C9B-BFF0-B440D416476F}";
    virtual IPtr<ILanguage> Items(int32_t AIndex) = 0;
    virtual IPtr<ILanguage> AddItem(int32_t ALocID, const QString& AName, const QString& AFileName)
        = 0;
    virtual void RefreshList() = 0;
    virtual bool Exists(int32_t ALocID) = 0;
};

// The visible texts by string id. Its table is a contract with the capture library, which is
// built against this header: keep the order of the operations.
class ILocalizer : public virtual IInterface {
public:
    static constexpr const char* IID = "{515DE4D5-1B7B-4EE5-860B-986F6A87430C}";
    // The text in the current language, "#$D" turned into CR LF; empty when there is none.
    virtual QString Text(int32_t AStrID) = 0;
    // The text in the language ALocID, read from its file for this request.
    virtual QString TextIn(int32_t AStrID, int32_t ALocID) = 0;
    virtual int32_t GetLocaleID() = 0;
    virtual void SetLocaleID(int32_t AValue) = 0;
    virtual IPtr<ILanguageList> Languages() = 0;
    virtual QString LanguageName() = 0;
};

} // namespace grabwire
