// The cost of saving and loading the settings file with nine user servers, and of writing and
// reading an upload-history-shaped list: 1000 records of 11 texts each.

#include "Classes/Base.h"
#include "Classes/Config.h"
#include "Utils/ObjectPersist.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>

using namespace grabwire;

namespace {

// A private program data folder for the whole run.
const QTemporaryDir& DataFolder()
{
    // The initialiser runs once, at the first call, and sets the variable along with making the
    // folder. Being static, the folder lasts until the program ends, so all benchmarks here share
    // it.
    static const QTemporaryDir folder = [] {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
        return dir;
    }();
    return folder;
}

IPtr<TGrabwireConfig> FilledConfig()
{
    // Called for its side effect: XDG_CONFIG_HOME must point at the temporary folder before the
    // config is made, or saving could overwrite the user's own settings.
    DataFolder();
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    for (int i = 1; i <= 9; ++i) {
        // Odd numbers become FTP servers and even ones HTTP, which makes five and four. Each has
        // its own texts and password, so no two entries are alike.
        config->GetUploadServers()->Add(
            i % 2 ? ustFTP : ustHTTP, QStringLiteral("Server %1").arg(i),
            QStringLiteral("http://files%1.example.org/").arg(i),
            QStringLiteral("ftp%1.example.org").arg(i), QStringLiteral("/pub/%1").arg(i),
            QStringLiteral("user%1").arg(i), QStringLiteral("password-%1").arg(i), true);
    }
    config->SetGRWUserActive(true);
    config->SetGRWUser(QStringLiteral("account"));
    config->SetGRWPassword(QStringLiteral("account-password"));
    config->SetProxyPassword(QStringLiteral("proxy-password"));
    for (int tool = 0; tool < 11; ++tool) {
        config->SetToolState(tool, 2, -11893016);
    }
    return config;
}

void BM_ConfigSave(benchmark::State& AState)
{
    // Filled once, outside the timed loop, which then saves the same unchanged settings again and
    // again.
    IPtr<TGrabwireConfig> config = FilledConfig();
    for (auto _ : AState) {
        config->Save();
    }
}
BENCHMARK(BM_ConfigSave)->Unit(benchmark::kMicrosecond);

void BM_ConfigLoad(benchmark::State& AState)
{
    IPtr<TGrabwireConfig> config = FilledConfig();
    // Load needs a file to read, so one is written before timing starts. Every pass then loads
    // into this same object.
    config->Save();
    for (auto _ : AState) {
        config->Load();
    }
    benchmark::DoNotOptimize(config->GetGRWUser());
}
BENCHMARK(BM_ConfigLoad)->Unit(benchmark::kMicrosecond);

// An upload history record's shape: eleven texts.
class THistoryRec : public TInterfacedObjectADC {
    GRABWIRE_PERSIST_CLASS
public:
    THistoryRec()
        : TInterfacedObjectADC(false)
    {
    }
    // Slot i holds the property called names[i] in StaticPersistClass, so the array and that table
    // must keep the same length and order.
    std::array<QString, 11> Values;
};

template <int N> QString GetValue(const THistoryRec& ARec)
{
    return ARec.Values[N];
}

class THistoryList : public TInterfacedObjectList<THistoryRec> {
    // The using line below makes AddItem callable from FilledHistory, which is not a member.
    GRABWIRE_PERSIST_CLASS
public:
    using TInterfacedObjectList<THistoryRec>::AddItem;
};

// Describes the record to the persistence code as eleven text properties, each with a getter and
// setter bound to one slot of Values. The table is built at the first call, and later calls return
// the same object.
const TPersistClass& THistoryRec::StaticPersistClass()
{
    static const char* const names[11]
        = {"Code",   "URL",       "FileName", "Caption",  "Date", "Server",
           "Folder", "Thumbnail", "QRCode",   "Password", "Codes"};
    static const TPersistClass info = [] {
        std::vector<TPersistProperty> properties;
        for (int i = 0; i < 11; ++i) {
            TPersistProperty property;
            property.Name = QLatin1String(names[i]);
            property.Kind = tkUString;
            // The last argument is true for the first ten properties and false for Codes alone, at
            // index 10.
            property.Attribute
                = TPersistValueAttribute(i, QString(), property.Name, QString(), i < 10);
            // The index is captured by value because the accessors outlive the loop. The cast is
            // unchecked, so they may be called with a THistoryRec only.
            property.Get = [i](const TObject& AObject) {
                return TPersistValue(static_cast<const THistoryRec&>(AObject).Values[i]);
            };
            property.Set = [i](TObject& AObject, const TPersistValue& AValue) {
                // std::get throws if the value holds another type than QString, so Kind and this
                // accessor have to agree.
                static_cast<THistoryRec&>(AObject).Values[i] = std::get<QString>(AValue);
            };
            properties.push_back(std::move(property));
        }
        return TPersistClass(nullptr, TPersistObjectAttribute(1, QStringLiteral("Upload")),
                             std::move(properties));
    }();
    return info;
}

// The list itself declares no properties, hence the empty set.
const TPersistClass& THistoryList::StaticPersistClass()
{
    static const TPersistClass info(nullptr, TPersistObjectAttribute(1, QStringLiteral("History")),
                                    {});
    return info;
}

IPtr<THistoryList> FilledHistory()
{
    IPtr<THistoryList> list = MakeIntf<THistoryList>();
    for (int i = 0; i < 1000; ++i) {
        TOwned<THistoryRec> rec = MakeOwned<THistoryRec>();
        for (int v = 0; v < 11; ++v) {
            rec->Values[v]
                = QStringLiteral("value %1 of record %2, https://example.org/x%2").arg(v).arg(i);
        }
        // release() gives up this pointer's ownership, so the record is not freed at the end of
        // the pass and stays with the list.
        list->AddItem(rec.release());
    }
    return list;
}

void BM_HistoryToXMLFile(benchmark::State& AState)
{
    IPtr<THistoryList> list = FilledHistory();
    const QString fileName = DataFolder().filePath(QStringLiteral("history.xml"));
    for (auto _ : AState) {
        TObjectPersist::ToXMLFile(list.get(), fileName);
    }
    // Taken after the loop, so looking up the size is not timed; it is the size left by the last
    // write.
    AState.counters["bytes"] = static_cast<double>(QFile(fileName).size());
}
BENCHMARK(BM_HistoryToXMLFile)->Unit(benchmark::kMillisecond);

void BM_HistoryFromXMLFile(benchmark::State& AState)
{
    IPtr<THistoryList> list = FilledHistory();
    // A different name from the writing benchmark's, so neither depends on the other's file.
    const QString fileName = DataFolder().filePath(QStringLiteral("history-read.xml"));
    TObjectPersist::ToXMLFile(list.get(), fileName);
    // One list takes all the reads, so the count checked below also shows that a read replaces the
    // old contents: two appending reads would leave 2000.
    IPtr<THistoryList> read = MakeIntf<THistoryList>();
    for (auto _ : AState) {
        TObjectPersist::FromXMLFile(read.get(), fileName);
    }
    if (int32_t(read->Count()) != 1000) {
        AState.SkipWithError("the history did not read back whole");
    }
}
BENCHMARK(BM_HistoryFromXMLFile)->Unit(benchmark::kMillisecond);

} // namespace
