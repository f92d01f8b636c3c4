/*
 * Maps a Qt locale to a numeric Windows locale identifier by a linear search of a constant table,
 * where the first match wins. A row with AnyTerritory matches every territory of its language, so
 * a territory-specific row must stand before it.
 */
#include "Platform/LocaleId.h"

#include <array>
#include <utility>

namespace grabwire {

namespace {

struct TLocaleEntry {
    QLocale::Language Language;
    QLocale::Territory Territory; // AnyTerritory: the language's main locale
    int32_t Id;
};

// The languages a language file exists or is likely to exist for; the territory-specific ids
// first, then the main id of each language.
constexpr std::array kLocales{
    TLocaleEntry{QLocale::English, QLocale::UnitedKingdom, 2057},
    TLocaleEntry{QLocale::English, QLocale::AnyTerritory, 1033},
    TLocaleEntry{QLocale::Russian, QLocale::AnyTerritory, 1049},
    TLocaleEntry{QLocale::Ukrainian, QLocale::AnyTerritory, 1058},
    TLocaleEntry{QLocale::Belarusian, QLocale::AnyTerritory, 1059},
    TLocaleEntry{QLocale::German, QLocale::AnyTerritory, 1031},
    TLocaleEntry{QLocale::French, QLocale::AnyTerritory, 1036},
    TLocaleEntry{QLocale::Spanish, QLocale::AnyTerritory, 3082},
    TLocaleEntry{QLocale::Italian, QLocale::AnyTerritory, 1040},
    TLocaleEntry{QLocale::Portuguese, QLocale::Brazil, 1046},
    TLocaleEntry{QLocale::Portuguese, QLocale::AnyTerritory, 2070},
    TLocaleEntry{QLocale::Polish, QLocale::AnyTerritory, 1045},
    TLocaleEntry{QLocale::Czech, QLocale::AnyTerritory, 1029},
    TLocaleEntry{QLocale::Dutch, QLocale::AnyTerritory, 1043},
    TLocaleEntry{QLocale::Turkish, QLocale::AnyTerritory, 1055},
    TLocaleEntry{QLocale::Japanese, QLocale::AnyTerritory, 1041},
    TLocaleEntry{QLocale::Korean, QLocale::AnyTerritory, 1042},
    TLocaleEntry{QLocale::Chinese, QLocale::Taiwan, 1028},
    TLocaleEntry{QLocale::Chinese, QLocale::AnyTerritory, 2052},
    TLocaleEntry{QLocale::Kazakh, QLocale::AnyTerritory, 1087},
};

} // namespace

// The script is not compared: Chinese for Hong Kong gets 2052 from the general row, even in
// traditional characters.
int32_t LocaleIdOf(const QLocale& ALocale)
{
    for (const TLocaleEntry& entry : kLocales) {
        // English for the United Kingdom matches the first row, 2057; English for Canada fails
        // that row's territory test and takes 1033 from the next.
        if (entry.Language == ALocale.language()
            && (entry.Territory == QLocale::AnyTerritory
                || entry.Territory == ALocale.territory())) {
            return entry.Id;
        }
    }
    // Reached only when the language has no row at all, since each listed language has an
    // AnyTerritory row.
    return 0;
}

int32_t UserDefaultLocaleId()
{
    return LocaleIdOf(QLocale::system());
}

} // namespace grabwire
