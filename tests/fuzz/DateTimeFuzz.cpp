// The date-time text of the stored files ("yyyy-mm-dd hh:nn", in the history and the settings):
// read, then written back by both writers. A moment that reads must write back as the text it
// was read from.

#include "Classes/UploadHistory.h"
#include "FuzzSupport.h"
#include "Utils/Utils.h"

using namespace grabwire;
using namespace grabwire::fuzz;

namespace {

bool IsDigit(char AChar)
{
    return AChar >= '0' && AChar <= '9';
}

// The first place the text has the shape of a date-time, as the reader looks for it.
QByteArray FirstDateTimeShape(const QByteArray& AText)
{
    static constexpr char kShape[] = "dddd-dd-dd dd:dd";
    constexpr qsizetype length = sizeof(kShape) - 1;
    for (qsizetype start = 0; start + length <= AText.size(); ++start) {
        bool fits = true;
        for (qsizetype i = 0; i < length && fits; ++i) {
            const char c = AText[start + i];
            fits = kShape[i] == 'd' ? IsDigit(c) : c == kShape[i];
        }
        if (fits) {
            return AText.mid(start, length);
        }
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    Prepare();
    const QString text = QString::fromUtf8(Bytes(AData, ASize));
    TDateTime moment = 0;
    if (!Expect([&] { moment = XMLStrToDateTime(text); })) {
        return 0;
    }
    const QString expected = QString::fromLatin1(FirstDateTimeShape(text.toUtf8()));
    const QString written = DateTimeToXMLStr(moment);
    const IPtr<TUploadHistoryRec> rec = MakeIntf<TUploadHistoryRec>();
    rec->SetDateTimeStr(text);
    const QString stored = rec->DateTimeStr();
    if (written != expected || stored != expected) {
        Fail("a date-time does not write back as it was read",
             expected + QStringLiteral(" -> ") + written + QStringLiteral(" / ") + stored);
    }
    return 0;
}
