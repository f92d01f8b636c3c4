// Region capture: the time from the program's call into the capture library, and from the
// engine's PublishScreen command, until the overlay is on the screen (painted and flushed), on
// the X display it runs on. bench/capture/run.sh
// runs it on a 1920 x 1080 Xvfb screen with openbox.

#include "Classes/Config.h"
#include "Logic/Engine.h"
#include "Platform/CaptureLibrary.h"
#include "Platform/DesktopServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

using namespace grabwire;

namespace {

// Notes the end of the overlay's first paint, then presses Esc on it.
class TOverlayWatch final : public QObject {
public:
    explicit TOverlayWatch(QElapsedTimer& AClock)
        : FClock(AClock)
    {
    }
    qint64 ShownAfterNs() const { return FShownNs; }

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        auto* widget = qobject_cast<QWidget*>(AObject);
        if (FShownNs < 0 && AEvent->type() == QEvent::Paint && widget && widget->isWindow()
            && widget->objectName() == QStringLiteral("GrabwireCaptureOverlay")) {
            FShownNs = 0;
            // Runs once the paint is done and on the screen.
            QTimer::singleShot(0, widget, [this, widget] {
                FShownNs = FClock.nsecsElapsed();
                QCoreApplication::postEvent(
                    widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            });
        }
        return false;
    }

private:
    QElapsedTimer& FClock;
    qint64 FShownNs = -1;
};

void BM_RegionOverlayShown(benchmark::State& AState)
{
    const auto config = MakeIntf<TGrabwireConfig>();
    const TCaptureLibrary library;
    for (auto _ : AState) {
        QElapsedTimer clock;
        TOverlayWatch watch(clock);
        qApp->installEventFilter(&watch);
        clock.start();
        const TRegionCaptureResult result = library.CaptureScreenRegion(config.get(), nullptr);
        qApp->removeEventFilter(&watch);
        if (result.Captured || watch.ShownAfterNs() <= 0) {
            AState.SkipWithError("the overlay did not show or was not cancelled");
            return;
        }
        AState.SetIterationTime(static_cast<double>(watch.ShownAfterNs()) / 1e9);
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    AState.SetLabel(QStringLiteral("%1x%2 screen")
                        .arg(screen->size().width() * screen->devicePixelRatio())
                        .arg(screen->size().height() * screen->devicePixelRatio())
                        .toStdString());
}
BENCHMARK(BM_RegionOverlayShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same through the engine's command, as the hot key runs it: the focused window's title,
// the hidden cursor and the library's load and unload included.
void BM_PublishScreenOverlayShown(benchmark::State& AState)
{
    const auto engine = MakeIntf<TGrabwireEngine>(TThread::Create<TWebOperationThread>(),
                                                  TThread::Create<TWebOperationThread>());
    engine->SetPresenters({{}, {}, {}, {}, MakeIntf<TScreenServices>(), {}});
    for (auto _ : AState) {
        QElapsedTimer clock;
        TOverlayWatch watch(clock);
        qApp->installEventFilter(&watch);
        clock.start();
        engine->PublishScreen();
        qApp->removeEventFilter(&watch);
        if (watch.ShownAfterNs() <= 0) {
            AState.SkipWithError("the overlay did not show");
            return;
        }
        AState.SetIterationTime(static_cast<double>(watch.ShownAfterNs()) / 1e9);
    }
}
BENCHMARK(BM_PublishScreenOverlayShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
