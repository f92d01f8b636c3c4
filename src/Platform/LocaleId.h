#pragma once

#include <QLocale>

#include <cstdint>

namespace grabwire {

// The Windows locale identifier of a locale, which the language files and the settings use;
// 0 for a locale the table does not know.
int32_t LocaleIdOf(const QLocale& ALocale);
// The user's default locale identifier.
int32_t UserDefaultLocaleId();

} // namespace grabwire
