#pragma once

#include <QString>

namespace grabwire {

// The escape rule of a desktop entry's string values: backslashes, line breaks and tabs are
// written as escapes, so any text fits on the key's one line.
QString EscapeDesktopValue(const QString& AValue);

// One argument of a desktop entry's Exec key, whatever characters it holds: enclosed in double
// quotes with the characters reserved there escaped and "%" doubled, then escaped as a string
// value. A launcher reads it back as exactly AArgument.
QString QuoteExecArgument(const QString& AArgument);

} // namespace grabwire
