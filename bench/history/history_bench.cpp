// The upload history at its limit: adding one entry to 1000 (which drops the oldest and rewrites
// the file) and loading a 1000-entry file. Goal: each well under 20 ms.

#include "Classes/UploadHistory.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

using namespace grabwire;

namespace {

// A history file of 1000 entries as the program writes it, and the history loaded from it.
IPtr<TUploadHistory> FullHistory(const QString& AFolder)
{
    // The folder belongs to the caller and must exist for as long as the returned history uses its
    // file.
    IPtr<TUploadHistory> history = MakeIntf<TUploadHistory>(AFolder + u'/');
    history->Load();
    // The count is a literal 1000, while the loop below writes MaxHistoryCount items, so the two
    // have to be changed together.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<History Version=\"1\">"
                     "<Items Count=\"1000\">";
    // Counts down, so entry 999 is the first in the file and entry 0 the last.
    for (int i = MaxHistoryCount - 1; i >= 0; --i) {
        // arg(i) fills every %1 at once and the second arg fills %2: item 5 gets the address
        // ending in abc5 and the size 123461.
        xml += QStringLiteral(
                   "<HistoryItem Version=\"1\"><URL>http://127.0.0.1/f/abc%1</URL>"
                   "<CodeHTML>abc%1</CodeHTML>"
                   "<CodeForum>[url=http://127.0.0.1/f/abc%1][img]x[/img][/url]</CodeForum>"
                   "<CodeIM>http://127.0.0.1/f/abc%1</CodeIM>"
                   "<CodeWiki>[http://127.0.0.1/f/abc%1 Bild]</CodeWiki>"
                   "<CodeBlog>&lt;a href=\"http://127.0.0.1/f/abc%1\"&gt;Bild&lt;/a&gt;</CodeBlog>"
                   "<DateTime>2026-01-02 03:04</DateTime><Thumb>_Other.png</Thumb><QRCode/>"
                   "<OrigName>Bildschirmfoto %1.png</OrigName><Size>%2</Size></HistoryItem>")
                   .arg(i)
                   .arg(123456 + i)
                   .toUtf8();
    }
    xml += "</Items></History>";
    QFile file(history->FileName());
    file.open(QIODevice::WriteOnly);
    file.write(xml);
    // Closing flushes the buffered text to disk, without which the Load below could read a
    // truncated file.
    file.close();
    history->Load();
    return history;
}

void BM_HistoryAddToFull(benchmark::State& AState)
{
    // Declared before the history, so the folder is removed only after this function's pointer to
    // the history is released.
    QTemporaryDir folder;
    IPtr<TUploadHistory> history = FullHistory(folder.path());
    int n = 0;
    for (auto _ : AState) {
        // The growing n gives each added entry its own address, so no add repeats an earlier one.
        history->AddUpload(46000.0 + n, QStringLiteral("http://127.0.0.1/f/new%1").arg(n),
                           QStringLiteral("_Other.png"), QString(), QStringLiteral("new.png"),
                           1000);
        ++n;
    }
    // A count other than the limit means that the adds timed above did not each push out one old
    // entry.
    if (int32_t(history->Count()) != MaxHistoryCount) {
        AState.SkipWithError("the history left its limit");
    }
}
BENCHMARK(BM_HistoryAddToFull)->Unit(benchmark::kMillisecond);

void BM_HistoryLoadFull(benchmark::State& AState)
{
    QTemporaryDir folder;
    // Called for the file it leaves in the folder; the history it returns is dropped at once.
    FullHistory(folder.path());
    for (auto _ : AState) {
        // A new object for each pass, so no load meets entries of the one before; creating and
        // freeing it is part of the measured time.
        IPtr<TUploadHistory> history = MakeIntf<TUploadHistory>(folder.path() + u'/');
        history->Load();
        if (int32_t(history->Count()) != MaxHistoryCount) {
            AState.SkipWithError("the history did not read back whole");
        }
    }
}
BENCHMARK(BM_HistoryLoadFull)->Unit(benchmark::kMillisecond);

} // namespace
