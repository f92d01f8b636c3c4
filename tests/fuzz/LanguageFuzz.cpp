// A language file ("Lngs/*.lng") as the program reads it: listed by its locale id and name,
// chosen, and its texts used as the program uses them: shown, filled with values as formats,
// and the size texts as number patterns.

#include "Classes/Localizer.h"
#include "FuzzSupport.h"
#include "Utils/Localizer.h"
#include "Utils/Utils.h"

#include <QVariantList>

using namespace grabwire;
using namespace grabwire::fuzz;

namespace {

QString LanguageFolder()
{
    return RunFolder() + QStringLiteral("/Lngs/");
}

// Values of each kind the program's texts take.
const QVariantList& SampleValues()
{
    static const QVariantList values{QStringLiteral("name.png"), 42, 3.25, qint64(-7),
                                     QStringLiteral("x")};
    return values;
}

void UseTexts(TLocalizer& ALocalizer, const TLanguageEntries& AEntries)
{
    SetStrLibLocalizer(IPtr<ILocalizer>(&ALocalizer));
    for (auto entry = AEntries.cbegin(); entry != AEntries.cend(); ++entry) {
        bool ok = false;
        const int id = entry.key().toInt(&ok, 16);
        if (!ok) {
            continue;
        }
        (void)ALocalizer.Text(id);
        (void)StrLibFormat(id, SampleValues());
    }
    for (const int64_t size : {int64_t(500), int64_t(5000), int64_t(5000000), int64_t(5) << 30}) {
        (void)SizeToStr(size);
    }
    SetStrLibLocalizer({});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    Prepare();
    EmptyFolder(LanguageFolder());
    const QString file = LanguageFolder() + QStringLiteral("Fuzzed.lng");
    WriteFile(file, Bytes(AData, ASize));

    TLanguageEntries entries;
    Expect([&] { entries = ReadLanguageFile(file); });

    const IPtr<TLocalizer> localizer = MakeIntf<TLocalizer>(LanguageFolder());
    const IPtr<ILanguageList> languages = localizer->Languages();
    for (int32_t i = 0; i < languages->Count(); ++i) {
        const IPtr<ILanguage> language = languages->Items(i);
        (void)language->Name();
        if (Expect([&] { localizer->SetLocaleID(language->LocaleID()); })) {
            (void)localizer->LanguageName();
            UseTexts(*localizer, entries);
        }
    }
    return 0;
}
