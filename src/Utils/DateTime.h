#pragma once

#include <QDateTime>

namespace grabwire {

// A moment as whole and fractional days since 1899-12-30 00:00, the form the stored files use.
using TDateTime = double;

TDateTime DateTimeFromQt(const QDateTime& AValue);
// The moment's calendar date and wall-clock time, in a zone-free QDateTime (kept as UTC).
QDateTime DateTimeToQt(TDateTime AValue);
TDateTime Now();
// Raises EConvertError for impossible dates and times.
TDateTime EncodeDateTime(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond = 0,
                         int AMilliSecond = 0);

} // namespace grabwire
