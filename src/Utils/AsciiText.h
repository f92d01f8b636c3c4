#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace grabwire {

// Character classes of the program's own formats (file names, tokens, stored hexadecimal), in
// ASCII only, whatever the locale: written out rather than as regular expressions, so that a
// program waiting in the tray never loads the pattern engine for them.
inline bool IsAsciiDigit(QChar AChar)
{
    return AChar >= u'0' && AChar <= u'9';
}

inline bool IsAsciiLetter(QChar AChar)
{
    return (AChar >= u'a' && AChar <= u'z') || (AChar >= u'A' && AChar <= u'Z');
}

inline bool IsAsciiHexDigit(QChar AChar)
{
    return IsAsciiDigit(AChar) || (AChar >= u'a' && AChar <= u'f')
        || (AChar >= u'A' && AChar <= u'F');
}

// A blank, tab, line break, vertical tab or form feed.
inline bool IsAsciiSpace(QChar AChar)
{
    return AChar == u' ' || (AChar >= u'\t' && AChar <= u'\r');
}

// A letter, digit or underscore: the characters of a C++ name.
inline bool IsAsciiWordChar(QChar AChar)
{
    return IsAsciiLetter(AChar) || IsAsciiDigit(AChar) || AChar == u'_';
}

// Whether every character of AText is one of AAccept (true for an empty text).
template <typename TAccept> bool AllOf(QStringView AText, TAccept AAccept)
{
    for (const QChar c : AText) {
        if (!AAccept(c)) {
            return false;
        }
    }
    return true;
}

} // namespace grabwire
