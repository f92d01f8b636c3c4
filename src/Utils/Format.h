#pragma once

#include <QString>
#include <QVariant>

namespace grabwire {

// Delphi-compatible text formatting: "%" [index ":"] ["-"] [width] ["." precision] type, with the
// types d, u, x, s, f, e, g, n, m and "%%". Language files and log calls are written in this
// notation. A format that does not fit its arguments raises EConvertError.
QString Format(const QString& AFormat, const QVariantList& AArgs);

// Delphi-compatible number pattern ("0.0 'KB'", "#,##0.00"): digit placeholders 0 and #, one
// decimal point, thousands separators, quoted literal text and ";"-separated sections for
// positive, negative and zero values. The decimal point and the thousands separator are shown
// as ADecimalSeparator and AThousandSeparator. An empty pattern gives the general format.
QString FormatFloat(const QString& APattern, double AValue, QChar ADecimalSeparator = u'.',
                    QChar AThousandSeparator = u',');

// The user's decimal and thousands separators, as the system locale shows them.
QChar LocaleDecimalSeparator();
QChar LocaleThousandSeparator();

} // namespace grabwire
