// Speed of the editor control: one mouse-move step of a rectangle drag over a 4K picture that
// holds 300 objects (20 of them blurs), with and without the kept composition, a move without a
// button over them, the flattened picture of the same, a whole new rectangle (press, drag,
// release and the repaints) over 500 objects, and an object grabbed from under 400 others.

#include "UI/ImageEditor/ImageEditor.h"
#include "UI/ImageEditor/Tools.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <memory>
#include <random>

namespace grabwire {
namespace {

void EnsureApplication()
{
    if (QApplication::instance()) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "bench_editor_control";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

QImage Picture(QSize ASize)
{
    QImage image(ASize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < ASize.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < ASize.width(); ++x) {
            line[x] = qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256);
        }
    }
    return image;
}

// 280 strokes and boxes and 20 blurs spread over the picture, in the editor's list (for other
// counts one in 15 is a blur).
void AddObjects(TEditorController& AEditor, int ACount = 300)
{
    const QSize size = AEditor.GetImageSize();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> xs(0, size.width() - 450);
    std::uniform_int_distribution<int> ys(0, size.height() - 350);
    std::uniform_int_distribution<int> step(-40, 40);
    std::uniform_int_distribution<int> extent(100, 400);
    const TGraphic kinds[] = {gtLine, gtArrow, gtPen, gtMarker, gtRectangle, gtEllipse};
    for (int i = 0; i < ACount; ++i) {
        const TGraphic kind = i % 15 == 0 ? gtBlur : kinds[i % 6];
        std::unique_ptr<TGraphicObj> object = CreateGraphicObj(kind, &AEditor);
        object->SetSize(uint8_t(1 + i % 3));
        TPoint p(xs(random), ys(random));
        object->AddPoint(p);
        if (kind == gtPen || kind == gtMarker) {
            for (int k = 0; k < 40; ++k) {
                p += TPoint(std::abs(step(random)) / 4 + 2, step(random) / 4);
                object->AddPoint(p);
            }
            object->DoComplete();
        } else {
            const TPoint end = p + TPoint(extent(random), extent(random) * 3 / 4);
            object->SetLastPoint(end);
            object->AddPoint(end);
        }
        object->AfterComplete();
        AEditor.GraphicObjectList().Add(std::move(object));
    }
}

struct TDragFixture {
    explicit TDragFixture(bool ACaching, int AObjects = 300)
    {
        EnsureApplication();
        Editor = std::make_unique<TImageEditor>();
        Editor->resize(1600, 900);
        Editor->show();
        Editor->SetToolColor(PickerRed);
        Editor->SetToolSize(2);
        Editor->SetBitmap(Picture(QSize(3840, 2160)));
        Editor->Controller().Composer().SetCaching(ACaching);
        AddObjects(Editor->Controller(), AObjects);
        Editor->ScrollImage(1000, 600, true, true);
        Editor->SetGraphic(gtRectangle);
    }

    void Send(QEvent::Type AType, QPointF APos, Qt::MouseButtons AButtons)
    {
        QMouseEvent event(AType, APos, Editor->mapToGlobal(APos),
                          AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, AButtons,
                          Qt::NoModifier);
        QApplication::sendEvent(Editor.get(), &event);
    }

    // Paints the control as the window system would ask for it, into a screen-sized image.
    void Paint()
    {
        Editor->render(&Screen);
        benchmark::DoNotOptimize(Screen.constBits());
    }

    std::unique_ptr<TImageEditor> Editor;
    QImage Screen{1600, 900, QImage::Format_ARGB32_Premultiplied};
};

// One step of the drag: the mouse moves, the control repaints at once.
void DragStep(benchmark::State& AState, bool ACaching)
{
    TDragFixture fixture(ACaching);
    fixture.Send(QEvent::MouseButtonPress, QPointF(300, 200), Qt::LeftButton);
    if (!fixture.Editor->Controller().GraphicObject()) {
        AState.SkipWithError("the press started no rectangle");
        return;
    }
    fixture.Paint();
    int i = 0;
    for (auto _ : AState) {
        const double d = 40 + (i++ % 200);
        fixture.Send(QEvent::MouseMove, QPointF(300 + 3 * d, 200 + 2 * d), Qt::LeftButton);
        fixture.Paint();
    }
    fixture.Send(QEvent::MouseButtonRelease, QPointF(700, 500), Qt::NoButton);
}

void BM_DragRectangleStep4K300Objects(benchmark::State& AState)
{
    DragStep(AState, true);
}
BENCHMARK(BM_DragRectangleStep4K300Objects)->Unit(benchmark::kMillisecond);

void BM_DragRectangleStep4K300ObjectsUncached(benchmark::State& AState)
{
    DragStep(AState, false);
}
BENCHMARK(BM_DragRectangleStep4K300ObjectsUncached)->Unit(benchmark::kMillisecond);

// A new rectangle drawn over 500 objects: press, two moves, release, each repainted. Every
// rectangle before it settles onto the kept composition, which is never composed afresh.
void BM_DrawRectangle4K500Objects(benchmark::State& AState)
{
    TDragFixture fixture(true, 500);
    fixture.Paint();
    int i = 0;
    for (auto _ : AState) {
        // Away from the rectangle before, which stays selected: a press on it would grab it.
        const QPointF from(100 + (i % 6) * 240, 100 + (i / 6 % 3) * 240);
        ++i;
        fixture.Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        fixture.Paint();
        fixture.Send(QEvent::MouseMove, from + QPointF(60, 40), Qt::LeftButton);
        fixture.Paint();
        fixture.Send(QEvent::MouseMove, from + QPointF(120, 80), Qt::LeftButton);
        fixture.Paint();
        fixture.Send(QEvent::MouseButtonRelease, from + QPointF(120, 80), Qt::NoButton);
        fixture.Paint();
    }
    AState.counters["objects"] = double(fixture.Editor->GraphicObjectList().Count());
}
BENCHMARK(BM_DrawRectangle4K500Objects)->Unit(benchmark::kMillisecond);

// The whole picture composed afresh with 500 objects on the main thread, as any repaint did
// before a new object settled onto the kept composition, and as grabbing an object below others
// did before that composition moved to the worker.
void BM_FreshComposition4K500Objects(benchmark::State& AState)
{
    TDragFixture fixture(true, 500);
    fixture.Editor->Controller().Composer().SetWorker(TComposeWorker::Never);
    for (auto _ : AState) {
        fixture.Editor->Controller().Composer().Invalidate();
        fixture.Paint();
    }
}
BENCHMARK(BM_FreshComposition4K500Objects)->Unit(benchmark::kMillisecond);

// A client point on one of the lowest objects that a press there grabs (no object above it
// there), inside the control.
bool PointOnALowObject(TImageEditor& AEditor, QPointF& AAt)
{
    TEditorController& c = AEditor.Controller();
    const QRect visible = c.VisibleArea().adjusted(4, 4, -4, -4);
    for (int32_t i = 0; i < std::min(c.GraphicObjectList().Count(), 100); ++i) {
        const TGraphicObj* object = c.GraphicObjectList()[i];
        if (object->Selected()) {
            continue;
        }
        const QRect box = object->BoundsRect().ToQRect() & visible;
        for (int y = box.top(); y <= box.bottom(); y += 3) {
            for (int x = box.left(); x <= box.right(); x += 3) {
                const TPoint client = AEditor.BitmapToClient(TPoint(x, y), true);
                int32_t knot = -1;
                if (c.ObjectAtPoint(client, knot) == i) {
                    AAt = QPointF(client.x() + 0.5, client.y() + 0.5);
                    return true;
                }
            }
        }
    }
    return false;
}

// An object lying under about 400 others on a 4K picture grabbed and dragged: the press, two
// moves and their repaints, as the main thread spends them. Argument 0: everything below the
// object is composed afresh at once, as the editor did before; 1: as the editor does, on the
// worker, the last frame shown meanwhile (the release and the composition's arrival are left
// out of the timing).
void BM_GrabFromUnderOthers4K500Objects(benchmark::State& AState)
{
    TDragFixture fixture(true, 500);
    TEditorComposer& composer = fixture.Editor->Controller().Composer();
    composer.SetWorker(AState.range(0) != 0 ? TComposeWorker::ForLargeWork : TComposeWorker::Never);
    fixture.Editor->SetGraphic(gtNone);
    fixture.Paint();
    for (auto _ : AState) {
        AState.PauseTiming();
        QPointF at;
        if (!PointOnALowObject(*fixture.Editor, at)) {
            AState.SkipWithError("no low object to grab in sight");
            return;
        }
        AState.ResumeTiming();
        fixture.Send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        fixture.Paint();
        fixture.Send(QEvent::MouseMove, at + QPointF(30, 20), Qt::LeftButton);
        fixture.Paint();
        fixture.Send(QEvent::MouseMove, at + QPointF(60, 40), Qt::LeftButton);
        fixture.Paint();
        AState.PauseTiming();
        fixture.Send(QEvent::MouseButtonRelease, at + QPointF(60, 40), Qt::NoButton);
        composer.WaitForPending();
        fixture.Paint();
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_GrabFromUnderOthers4K500Objects)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// A mouse move without a button: the hit test over 300 objects and the cursor, no repaint.
void BM_HoverStep4K300Objects(benchmark::State& AState)
{
    TDragFixture fixture(true);
    fixture.Editor->SetGraphic(gtNone);
    int i = 0;
    for (auto _ : AState) {
        const double d = i++ % 500;
        fixture.Send(QEvent::MouseMove, QPointF(100 + 2 * d, 100 + d), Qt::NoButton);
    }
}
BENCHMARK(BM_HoverStep4K300Objects)->Unit(benchmark::kMicrosecond);

// The flattened picture after an edit below (nothing composed can be reused but the blurs).
void BM_GetAsBitmap4K300Objects(benchmark::State& AState)
{
    TDragFixture fixture(true);
    for (auto _ : AState) {
        fixture.Editor->Controller().Composer().Invalidate();
        benchmark::DoNotOptimize(fixture.Editor->GetAsBitmap().constBits());
    }
}
BENCHMARK(BM_GetAsBitmap4K300Objects)->Unit(benchmark::kMillisecond);

// The same with every blur computed afresh, as a plain composition does.
void BM_GetAsBitmap4K300ObjectsUncached(benchmark::State& AState)
{
    TDragFixture fixture(false);
    for (auto _ : AState) {
        benchmark::DoNotOptimize(fixture.Editor->GetAsBitmap().constBits());
    }
}
BENCHMARK(BM_GetAsBitmap4K300ObjectsUncached)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace grabwire
