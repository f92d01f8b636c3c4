#include "Platform/DesktopEntry.h"

namespace grabwire {

QString EscapeDesktopValue(const QString& AValue)
{
    QString escaped;
    escaped.reserve(AValue.size());
    for (const QChar c : AValue) {
        switch (c.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString QuoteExecArgument(const QString& AArgument)
{
    QString quoted(u'"');
    for (const QChar c : AArgument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        // A lone "%" would start a field code.
        if (c == u'%') {
            quoted += u'%';
        }
        quoted += c;
    }
    quoted += u'"';
    // The string escapes are undone before the quoting, so they go on last.
    return EscapeDesktopValue(quoted);
}

} // namespace grabwire
