// The upload history "UploadHistory.xml" as the program reads it at start: loaded, every entry
// read the way the links window shows it, saved again. A file that loads must save to a file
// that loads back to the same content.

#include "Classes/UploadHistory.h"
#include "FuzzSupport.h"
#include "Utils/Utils.h"

#include <QFile>

using namespace grabwire;
using namespace grabwire::fuzz;

namespace {

QString DataFolder()
{
    return RunFolder() + QStringLiteral("/History-data/");
}

QString HistoryFile()
{
    return DataFolder() + QStringLiteral("History/UploadHistory.xml");
}

void ReadEveryEntry(IUploadHistory& AHistory)
{
    for (int32_t i = 0; i < AHistory.Count(); ++i) {
        const IPtr<IUploadHistoryRec> rec = AHistory.Items(i);
        (void)DateTimeToXMLStr(rec->GetDateTime());
        (void)SizeToStr(rec->GetSize());
        (void)rec->GetURL();
        (void)rec->GetThumb();
        (void)rec->GetOrigName();
        (void)rec->GetQRCode();
        (void)SplitCodeTemplates(rec->GetCodeHTML());
    }
}

// Loads the file in place and saves it; returns what the save wrote, or nothing when the file
// did not load (it was moved aside).
QByteArray LoadAndSave(bool AReadEntries)
{
    const IPtr<TUploadHistory> history = MakeIntf<TUploadHistory>(DataFolder());
    history->Load();
    if (!QFile::exists(HistoryFile())) {
        return {};
    }
    if (AReadEntries) {
        ReadEveryEntry(*history);
    }
    Expect([&] { history->Save(); });
    return ReadFile(HistoryFile());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    Prepare();
    EmptyFolder(DataFolder());
    WriteFile(HistoryFile(), Bytes(AData, ASize));
    const QByteArray saved = LoadAndSave(true);
    if (!saved.isEmpty()) {
        const QByteArray again = LoadAndSave(false);
        if (again != saved) {
            Fail("the saved history does not load back to the same content",
                 QString::fromUtf8(saved) + QStringLiteral("\n--- saved again:\n")
                     + QString::fromUtf8(again));
        }
    }
    return 0;
}
