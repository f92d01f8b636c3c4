// The number and text patterns: Format with its values, FormatFloat with its pattern. The input
// is a pattern, then (after a zero byte) the values: each a kind byte and its bytes.

#include "FuzzSupport.h"
#include "Utils/Format.h"

#include <QVariantList>

#include <cmath>
#include <cstring>
#include <limits>

using namespace grabwire;
using namespace grabwire::fuzz;

namespace {

// Takes the values apart: integers, 64-bit integers, floating-point numbers, texts.
class TValueReader {
public:
    explicit TValueReader(QByteArray AData)
        : FData(std::move(AData))
    {
    }

    QVariantList Values()
    {
        QVariantList values;
        while (FPos < FData.size()) {
            switch (static_cast<uint8_t>(FData[FPos++]) % 4) {
            case 0:
                values.append(Take<int32_t>());
                break;
            case 1:
                values.append(QVariant::fromValue(Take<qint64>()));
                break;
            case 2:
                values.append(Take<double>());
                break;
            default: {
                const qsizetype length
                    = std::min<qsizetype>(Take<uint8_t>() % 32, FData.size() - FPos);
                values.append(QString::fromUtf8(FData.mid(FPos, length)));
                FPos += length;
                break;
            }
            }
        }
        return values;
    }

private:
    template <typename T> T Take()
    {
        T value{};
        const auto length = std::min<qsizetype>(sizeof(T), FData.size() - FPos);
        std::memcpy(&value, FData.constData() + FPos, static_cast<size_t>(length));
        FPos += length;
        return value;
    }

    QByteArray FData;
    qsizetype FPos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    Prepare();
    const QByteArray data = Bytes(AData, ASize);
    const qsizetype zero = data.indexOf('\0');
    const QString pattern = QString::fromUtf8(zero < 0 ? data : data.left(zero));
    const QVariantList values
        = zero < 0 ? QVariantList() : TValueReader(data.mid(zero + 1)).Values();

    Expect([&] { (void)Format(pattern, values); });

    QList<double> numbers{0.0,
                          -0.0,
                          1234.5678,
                          -0.004,
                          1e300,
                          -1e-300,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (const QVariant& value : values) {
        if (value.typeId() == QMetaType::Double) {
            numbers.append(value.toDouble());
        }
    }
    for (const double number : numbers) {
        (void)FormatFloat(pattern, number);
        (void)FormatFloat(pattern, number, u',', u'.');
        (void)FormatFloat(pattern, number, u',', QChar(0x00A0));
    }
    return 0;
}
