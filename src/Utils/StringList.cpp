/*
 * Converts a list of lines to and from two text forms, one with line breaks and one with
 * delimiters and quotes, and treats single lines as name=value pairs. Both setters replace the
 * whole list. The delimited form reads back unchanged only while Delimiter and QuoteChar are the
 * same as when it was written.
 */
#include "Utils/StringList.h"

namespace grabwire {

QString TStringList::Text() const
{
    QString result;
    for (const QString& line : Lines) {
        result += line;
        result += QStringLiteral("\r\n");
    }
    return result;
}

void TStringList::SetText(const QString& AText)
{
    Lines.clear();
    QString line;
    // Tells an unfinished last line from the end of the text: "a\n" gives one line, while "a\n\nb"
    // gives "a", "" and "b".
    bool pending = false;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c == u'\r' || c == u'\n') {
            Lines.append(line);
            line.clear();
            pending = false;
            if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') {
                ++i;
            }
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending) {
        Lines.append(line);
    }
}

QString TStringList::DelimitedText() const
{
    QStringList parts;
    parts.reserve(Lines.size());
    for (const QString& line : Lines) {
        // An empty line is quoted too, so that a list of one empty line is written as "" and
        // differs from an empty list.
        const bool quote = line.contains(u' ') || line.contains(QuoteChar)
            || line.contains(Delimiter) || line.isEmpty();
        if (quote) {
            QString quoted = line;
            quoted.replace(QString(QuoteChar), QString(QuoteChar) + QuoteChar);
            parts.append(QuoteChar + quoted + QuoteChar);
        } else {
            parts.append(line);
        }
    }
    return parts.join(Delimiter);
}

void TStringList::SetDelimitedText(const QString& AText)
{
    Lines.clear();
    if (AText.isEmpty()) {
        return;
    }
    QString current;
    bool inQuotes = false;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (inQuotes) {
            if (c == QuoteChar) {
                // A doubled quote inside a quoted part stands for one quote character; a single
                // one ends the part.
                if (i + 1 < AText.size() && AText[i + 1] == QuoteChar) {
                    current += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                current += c;
            }
        } else if (c == QuoteChar) {
            inQuotes = true;
        } else if (c == Delimiter) {
            Lines.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last item has no delimiter after it, so "a," gives "a" and an empty line.
    Lines.append(current);
}

int TStringList::IndexOfName(const QString& AName) const
{
    for (int i = 0; i < Count(); ++i) {
        const qsizetype sep = Lines[i].indexOf(u'=');
        // Lines without "=" are passed over, and the first of several equal names wins.
        if (sep >= 0 && Lines[i].left(sep).compare(AName, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString TStringList::ValueFromIndex(int AIndex) const
{
    // AIndex must be an existing line, so rule out the -1 of IndexOfName first. "a=b=c" gives
    // "b=c".
    const QString& line = Lines.at(AIndex);
    const qsizetype sep = line.indexOf(u'=');
    return sep >= 0 ? line.mid(sep + 1) : QString();
}

void TStringList::SetValueFromIndex(int AIndex, const QString& AValue)
{
    QString& line = Lines[AIndex];
    const qsizetype sep = line.indexOf(u'=');
    // A line without "=" becomes the name as a whole: "a" set to "x" gives "a=x".
    line = (sep >= 0 ? line.left(sep) : line) + u'=' + AValue;
}

} // namespace grabwire
