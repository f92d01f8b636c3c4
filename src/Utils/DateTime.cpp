#include "Utils/DateTime.h"

#include "Utils/Exceptions.h"

#include <cmath>

namespace grabwire {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

TDateTime DateTimeFromQt(const QDateTime& AValue)
{
    const double days = static_cast<double>(kEpoch.daysTo(AValue.date()));
    const double fraction = AValue.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction still counts forward from the day's start, as the stored
    // form keeps the sign on the day part only.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime DateTimeToQt(TDateTime AValue)
{
    const double whole = std::trunc(AValue);
    const double fraction = std::fabs(AValue - whole);
    const auto ms = static_cast<int>(std::llround(fraction * kMsPerDay));
    // A moment of the stored form has no time zone: kept as such, it needs no zone lookups.
    QDateTime result(kEpoch.addDays(static_cast<qint64>(whole)), QTime(0, 0), Qt::UTC);
    return result.addMSecs(ms);
}

TDateTime Now()
{
    return DateTimeFromQt(QDateTime::currentDateTime());
}

TDateTime EncodeDateTime(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond,
                         int AMilliSecond)
{
    const QDate date(AYear, AMonth, ADay);
    if (!date.isValid()) {
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    }
    const QTime time(AHour, AMinute, ASecond, AMilliSecond);
    if (!time.isValid()) {
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    }
    return DateTimeFromQt(QDateTime(date, time, Qt::UTC));
}

} // namespace grabwire
