// Replays the inputs of corpus folders through a fuzz target's entry point, outside libFuzzer:
// every input found once (a crash among them) stays a test of the ordinary build.
// Usage: <target> FOLDER...

#include "FuzzSupport.h"

#include <QDir>
#include <QFile>

#include <cstdio>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define GRABWIRE_REPLAY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRABWIRE_REPLAY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define GRABWIRE_REPLAY_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GRABWIRE_REPLAY_TSAN 1
#endif
#endif

namespace {

// An input that makes a reader ask for gigabytes must fail here as it fails under libFuzzer's
// memory limit, not pass on a machine that happens to have them: an allocation past the cap
// fails, and Qt raises std::bad_alloc, which no reader expects.
constexpr rlim_t kMemoryCap = rlim_t(2) << 30;

void CapMemory()
{
#if !defined(GRABWIRE_REPLAY_ASAN) && !defined(GRABWIRE_REPLAY_TSAN)
    const rlimit limit{kMemoryCap, kMemoryCap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
        std::perror("setrlimit");
    }
#endif
}

} // namespace

#ifdef GRABWIRE_REPLAY_ASAN
// The sanitizers reserve a vast address space, so AddressSanitizer caps single allocations
// instead.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=1024:allocator_may_return_null=1";
}
#endif

int main(int argc, char** argv)
{
    CapMemory();
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir folder(QString::fromLocal8Bit(argv[i]));
        const QStringList names = folder.entryList(QDir::Files, QDir::Name);
        for (const QString& name : names) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray data = file.readAll();
            std::fprintf(stderr, "%s\n", qPrintable(file.fileName()));
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()),
                                   static_cast<size_t>(data.size()));
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    // An empty or missing corpus replays nothing and proves nothing.
    return replayed > 0 ? 0 : 1;
}
