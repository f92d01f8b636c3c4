/*
 * Builds text from Delphi-style patterns, in two separate parts. Format walks a "%" pattern once,
 * collects index, alignment, width and precision into a TFormatItem and lets FormatOne render one
 * argument by its type letter; mismatches raise EConvertError. FormatFloat picks one of up to
 * three sections of a "0.00"-style pattern by the sign of the value, and ApplySection renders the
 * magnitude into it. Both parts share GroupThousands. Format writes a fixed "." and ",", while
 * FormatFloat takes its separators from the caller.
 */
#include "Utils/Format.h"

#include "Utils/Exceptions.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

namespace grabwire {

namespace {

constexpr int MaxFormatWidth = 4096;

[[noreturn]] void InvalidFormat(const QString& AFormat)
{
    throw EConvertError(
        QStringLiteral("Format '%1' invalid or incompatible with argument").arg(AFormat));
}

// Bool is not among these types, so a bool given to "%d" raises the format error.
bool IsIntegral(const QVariant& AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Integers are not accepted for the floating types: "%f" with an int raises the error, so the
// caller has to pass a double.
bool IsFloating(const QVariant& AValue)
{
    return AValue.typeId() == QMetaType::Double || AValue.typeId() == QMetaType::Float;
}

bool IsText(const QVariant& AValue)
{
    return AValue.typeId() == QMetaType::QString || AValue.typeId() == QMetaType::QChar
        || AValue.typeId() == QMetaType::QByteArray;
}

// Width is a minimum: longer text comes back whole, never cut.
QString Pad(const QString& AText, int AWidth, bool ALeftAlign)
{
    if (AText.size() >= AWidth) {
        return AText;
    }
    return ALeftAlign ? AText.leftJustified(AWidth) : AText.rightJustified(AWidth);
}

// Expects bare digits, as every character counts. A separator goes in wherever the number of
// digits still to come is a multiple of three: "1234567" gets one before "2" (6 left) and before
// "5" (3 left), giving "1,234,567".
QString GroupThousands(const QString& ADigits, QChar ASeparator)
{
    QString result;
    const qsizetype n = ADigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) {
            result += ASeparator;
        }
        result += ADigits[i];
    }
    return result;
}

// -1 stands for "not given", which differs from 0: "%.0f" shows no decimals, "%f" shows two.
struct TFormatItem {
    bool LeftAlign = false;
    int Width = -1;
    int Precision = -1;
    QChar Type;
};

QString FormatOne(const QString& AFormat, const TFormatItem& AItem, const QVariant& AArg)
{
    // Type letters work in either case. A character outside Latin-1 becomes 0 here and ends in the
    // default branch as an invalid format.
    const char type = static_cast<char>(AItem.Type.toLower().toLatin1());
    QString text;
    switch (type) {
    case 'd':
    case 'u':
    case 'x': {
        if (!IsIntegral(AArg)) {
            InvalidFormat(AFormat);
        }
        QString digits;
        bool negative = false;
        if (type == 'x') {
            digits = QString::number(AArg.toULongLong(), 16).toUpper();
            // An unsigned 64-bit value with its top bit set also reads as negative through
            // toLongLong; the type check keeps its full 16 digits.
            if (AArg.toLongLong() < 0 && AArg.typeId() != QMetaType::ULongLong) {
                // Delphi shows negative 32-bit values in their two's complement form.
                digits = QString::number(static_cast<quint32>(AArg.toLongLong()), 16).toUpper();
            }
        } else if (type == 'u') {
            // The value is taken as 32 bits: -1 gives 4294967295.
            digits = QString::number(static_cast<quint32>(AArg.toLongLong()));
        } else {
            const qlonglong v = AArg.toLongLong();
            negative = v < 0;
            // The sign is removed from the text instead of negating the number, as the lowest
            // 64-bit value has no positive counterpart.
            digits = QString::number(v).remove(u'-');
        }
        // Zeros are added before the sign returns, so "%.3d" with -5 gives "-005".
        if (AItem.Precision > digits.size()) {
            digits = digits.rightJustified(AItem.Precision, u'0');
        }
        text = negative ? u'-' + digits : digits;
        break;
    }
    case 's':
        if (!IsText(AArg)) {
            InvalidFormat(AFormat);
        }
        text = AArg.toString();
        // For text the precision is a maximum length: "%.3s" with "abcdef" gives "abc".
        if (AItem.Precision >= 0 && text.size() > AItem.Precision) {
            text.truncate(AItem.Precision);
        }
        break;
    case 'f':
    case 'e':
    case 'g':
    case 'n':
    case 'm': {
        if (!IsFloating(AArg)) {
            InvalidFormat(AFormat);
        }
        const double v = AArg.toDouble();
        if (type == 'e') {
            // The same default of 15 means digits after the point for "e", but significant digits
            // for "g".
            text = QString::number(v, 'E', AItem.Precision < 0 ? 15 : AItem.Precision);
        } else if (type == 'g') {
            text = QString::number(v, 'g', AItem.Precision < 0 ? 15 : AItem.Precision);
        } else {
            const int decimals = AItem.Precision < 0 ? 2 : AItem.Precision;
            text = QString::number(v, 'f', decimals);
            if (type != 'f') {
                // The minus must not reach GroupThousands: counted as a digit, it would turn
                // "-123456" into "-,123,456". The decimals are kept out too, so 1234567.891 under
                // "%n" gives "1,234,567.89".
                const bool negative = text.startsWith(u'-');
                QString body = negative ? text.mid(1) : text;
                const qsizetype dot = body.indexOf(u'.');
                QString whole = dot < 0 ? body : body.left(dot);
                body = GroupThousands(whole, u',') + (dot < 0 ? QString() : body.mid(dot));
                text = negative ? u'-' + body : body;
            }
        }
        break;
    }
    default:
        InvalidFormat(AFormat);
    }
    return AItem.Width > 0 ? Pad(text, AItem.Width, AItem.LeftAlign) : text;
}

} // namespace

// An item reads as "%", then optionally "index:", "-", width and "." with precision, then the type
// letter. argIndex is the next argument to use; indexes and "*" move it too.
QString Format(const QString& AFormat, const QVariantList& AArgs)
{
    QString result;
    qsizetype argIndex = 0;
    const qsizetype n = AFormat.size();
    qsizetype i = 0;

    auto nextArg = [&](qsizetype AIndex) -> const QVariant& {
        if (AIndex < 0 || AIndex >= AArgs.size()) {
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(AFormat));
        }
        return AArgs[AIndex];
    };
    // Reads a number or "*" (taken from the arguments); nullopt when neither is there.
    auto readNumber = [&]() -> std::optional<int> {
        if (i < n && AFormat[i] == u'*') {
            ++i;
            // "*" uses up an argument ahead of the value itself: "%*d" with 5 and 42 takes 5 as
            // the width and gives "   42".
            const QVariant& v = nextArg(argIndex++);
            if (!IsIntegral(v)) {
                InvalidFormat(AFormat);
            }
            return v.toInt();
        }
        const qsizetype start = i;
        while (i < n && AFormat[i].isDigit()) {
            ++i;
        }
        if (i == start) {
            return std::nullopt;
        }
        return AFormat.mid(start, i - start).toInt();
    };

    while (i < n) {
        const QChar c = AFormat[i];
        if (c != u'%') {
            result += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n) {
            InvalidFormat(AFormat);
        }
        if (AFormat[i] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        TFormatItem item;
        // A leading number may be an index or a width; only the ":" after it tells which. As an
        // index it moves argIndex for the later items too: after "%1:s" a plain "%s" takes
        // argument 2.
        std::optional<int> number = readNumber();
        if (number && i < n && AFormat[i] == u':') {
            argIndex = *number;
            ++i;
            number.reset();
        }
        // Reached after an index, or when no number came first, as in "%-5d". In "%5d" the number
        // already read is the width.
        if (!number) {
            if (i < n && AFormat[i] == u'-') {
                item.LeftAlign = true;
                ++i;
            }
            number = readNumber();
        }
        item.Width = number.value_or(-1);
        if (i < n && AFormat[i] == u'.') {
            ++i;
            // A point without a number means precision 0, so "%.s" gives empty text.
            item.Precision = readNumber().value_or(0);
        }
        // Patterns come from language files too: a width or precision past any real text is a
        // damaged pattern, not a text to build.
        if (item.Width > MaxFormatWidth || item.Precision > MaxFormatWidth) {
            InvalidFormat(AFormat);
        }
        // The pattern ended before its type letter, as in "%5".
        if (i >= n) {
            InvalidFormat(AFormat);
        }
        item.Type = AFormat[i++];
        result += FormatOne(AFormat, item, nextArg(argIndex++));
    }
    return result;
}

namespace {

// Splits a pattern at ";" outside quotes.
QStringList SplitSections(const QString& APattern)
{
    // Starts with one section, so the result has at least one even for an empty pattern. Quotes
    // stay in the text, as ApplySection needs them to tell literals from placeholders: 0.0;"a;b"
    // gives two sections, not three.
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : APattern) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            sections.last() += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            sections.last() += c;
        } else if (c == u';') {
            sections.append(QString());
        } else {
            sections.last() += c;
        }
    }
    return sections;
}

// Renders the magnitude of AValue; the sign is left to FormatFloat. The number takes the place of
// everything from the first placeholder to the last, and the text before and after is copied as
// literals.
QString ApplySection(const QString& ASection, double AValue, QChar ADecimal, QChar AThousand)
{
    // First pass: find the placeholders of the number and their shape.
    int intZeros = 0; // '0' before the point: minimum whole digits
    int fracZeros = 0; // '0' after the point: minimum decimals
    int fracPlaces = 0; // all placeholders after the point: maximum decimals
    bool hasPoint = false;
    bool thousands = false;
    bool anyPlaceholder = false;
    qsizetype firstPh = -1;
    qsizetype lastPh = -1;
    {
        QChar quote;
        for (qsizetype i = 0; i < ASection.size(); ++i) {
            const QChar c = ASection[i];
            if (!quote.isNull()) {
                if (c == quote) {
                    quote = QChar();
                }
                continue;
            }
            if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'0' || c == u'#') {
                anyPlaceholder = true;
                if (firstPh < 0) {
                    firstPh = i;
                }
                lastPh = i;
                if (hasPoint) {
                    ++fracPlaces;
                    if (c == u'0') {
                        // Takes the position of the last "0", not the count of zeros: "0.0#" needs
                        // one decimal and allows two, while "0.#0" needs both.
                        fracZeros = fracPlaces;
                    }
                } else if (c == u'0') {
                    ++intZeros;
                }
            } else if (c == u'.' && !hasPoint) {
                hasPoint = true;
                // A pattern such as ".00" starts at its point, which would otherwise be copied as
                // literal text as well.
                if (firstPh < 0) {
                    firstPh = i;
                }
                lastPh = i;
            } else if (c == u',') {
                // An unquoted comma anywhere in the section turns grouping on; its position does
                // not matter.
                thousands = true;
            }
        }
    }

    // Strips the quotes and drops unquoted commas, which are grouping marks and not text.
    auto literal = [](const QString& APart) {
        QString out;
        QChar quote;
        for (const QChar c : APart) {
            if (!quote.isNull()) {
                if (c == quote) {
                    quote = QChar();
                } else {
                    out += c;
                }
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c != u',') {
                out += c;
            }
        }
        return out;
    };

    // A section of plain text, such as a word to show for zero, appears without the number.
    if (!anyPlaceholder && !hasPoint) {
        return literal(ASection);
    }

    // Rounds to the most decimals the pattern allows; the steps below only take away zeros it does
    // not require.
    QString number = QString::number(std::fabs(AValue), 'f', fracPlaces);
    QString whole = number;
    QString frac;
    if (const qsizetype dot = number.indexOf(u'.'); dot >= 0) {
        whole = number.left(dot);
        frac = number.mid(dot + 1);
    }
    // With "0.##", 1.5 is first "1.50" and then "1.5"; 2 loses both decimals, and its point with
    // them.
    while (frac.size() > fracZeros && frac.endsWith(u'0')) {
        frac.chop(1);
    }
    // Without a "0" before the point a zero whole part is not shown: "#.##" turns 0.5 into ".5".
    if (whole == u"0" && intZeros == 0) {
        whole.clear();
    }
    if (whole.size() < intZeros) {
        whole = whole.rightJustified(intZeros, u'0');
    }
    // Grouping comes after the zero padding, so the added zeros are grouped too: "0,000" with 12
    // gives "0012" and then "0,012".
    if (thousands) {
        whole = GroupThousands(whole, AThousand);
    }
    QString body = whole;
    if (!frac.isEmpty()) {
        body += ADecimal + frac;
    }
    // firstPh is set by now, since a placeholder or a point was found.
    return literal(ASection.left(firstPh)) + body + literal(ASection.mid(lastPh + 1));
}

} // namespace

QString FormatFloat(const QString& APattern, double AValue, QChar ADecimalSeparator,
                    QChar AThousandSeparator)
{
    if (APattern.isEmpty()) {
        QString text = QString::number(AValue, 'g', 15);
        return text.replace(u'.', ADecimalSeparator);
    }
    const QStringList sections = SplitSections(APattern);
    // The value itself is tested, not its rounded text: 0.001 under "0.00" uses the first section
    // although it shows "0.00". An empty section falls back to the first one.
    if (AValue == 0.0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        return ApplySection(sections[2], AValue, ADecimalSeparator, AThousandSeparator);
    }
    // No minus is added here, as the section shows the sign in its own way: "0.0;(0.0)" turns -2.5
    // into "(2.5)".
    if (AValue < 0.0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        return ApplySection(sections[1], AValue, ADecimalSeparator, AThousandSeparator);
    }
    QString text = ApplySection(sections[0], AValue, ADecimalSeparator, AThousandSeparator);
    // With "0.00", -0.5 becomes "-0.50", but -0.001 rounds to "0.00" and gets no minus. The sign
    // goes before any literal prefix.
    if (AValue < 0.0) {
        // Only a value that still shows a non-zero digit keeps its sign.
        const bool nonZero = std::any_of(text.cbegin(), text.cend(),
                                         [](QChar c) { return c.isDigit() && c != u'0'; });
        if (nonZero) {
            text.prepend(u'-');
        }
    }
    return text;
}

// Reduces the locale's text to the single QChar that FormatFloat takes, with "." when the locale
// gives none.
QChar LocaleDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point[0];
}

QChar LocaleThousandSeparator()
{
    const QString group = QLocale::system().groupSeparator();
    return group.isEmpty() ? QChar(u',') : group[0];
}

} // namespace grabwire
