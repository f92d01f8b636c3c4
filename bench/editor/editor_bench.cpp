// Speed of the drawing objects: the blur of a full-HD box, painting many objects onto a 4K
// picture as the editor does at every repaint, typing into a balloon and undoing and redoing a
// long history.

#include "UI/ImageEditor/EditorKeys.h"
#include "UI/ImageEditor/GaussianBlur.h"
#include "UI/ImageEditor/History.h"
#include "UI/ImageEditor/Tools.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

#include <memory>
#include <random>
#include <vector>

namespace grabwire {
namespace {

class TBenchHost : public IEditorHost {
public:
    explicit TBenchHost(QSize AImage)
        : FImage(AImage)
    {
    }
    float GetScale() const override { return 1.0f; }
    TPoint BitmapToClient(const TPoint& APoint, bool ADoFloor) const override
    {
        return MapBitmapToClient(APoint, ADoFloor, 1.0f, FImage, {}, {});
    }
    TAlphaColor GetToolColor() const override { return PickerRed; }
    uint8_t GetToolSize() const override { return 2; }
    QSize GetImageSize() const override { return FImage; }
    Qt::KeyboardModifiers GetModifiers() const override { return {}; }
    void Invalidate() override { }

private:
    QSize FImage;
};

// A picture with detail everywhere, like a screenshot full of text.
QImage MakeBusyImage(int AWidth, int AHeight)
{
    QImage image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(7);
    for (int y = 0; y < AHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < AWidth; ++x) {
            line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
        }
    }
    return image;
}

void BM_GaussianBlurFullHD(benchmark::State& AState)
{
    const QImage source = MakeBusyImage(1920, 1080);
    for (auto _ : AState) {
        AState.PauseTiming();
        QImage image = source.copy();
        AState.ResumeTiming();
        GaussianBlur(image, BlurSigma);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GaussianBlurFullHD)->Unit(benchmark::kMillisecond);

void BM_BlurObjectFullHD(benchmark::State& AState)
{
    const QImage source = MakeBusyImage(1920, 1080);
    TBenchHost host(source.size());
    TGOBlur blur(&host);
    blur.AddPoint({0, 0});
    blur.SetLastPoint({1920, 1080});
    blur.AddPoint({1920, 1080});
    for (auto _ : AState) {
        AState.PauseTiming();
        QImage image = source.copy();
        AState.ResumeTiming();
        blur.Paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BlurObjectFullHD)->Unit(benchmark::kMillisecond);

// 500 objects of every kind but the blur and the crop frame, spread over a 4K picture.
std::vector<std::unique_ptr<TGraphicObj>> MakeMixedObjects(IEditorHost* AHost, QSize AImage)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> xs(0, AImage.width() - 1);
    std::uniform_int_distribution<int> ys(0, AImage.height() - 1);
    std::uniform_int_distribution<int> step(-40, 40);
    const TGraphic kinds[] = {gtLine, gtArrow, gtPen, gtMarker, gtRectangle, gtEllipse};
    std::vector<std::unique_ptr<TGraphicObj>> objects;
    for (int i = 0; i < 500; ++i) {
        std::unique_ptr<TGraphicObj> object = CreateGraphicObj(kinds[i % 6], AHost);
        object->SetSize(uint8_t(1 + i % 3));
        TPoint p(xs(random), ys(random));
        object->AddPoint(p);
        if (object->GraphicType() == gtPen || object->GraphicType() == gtMarker) {
            for (int k = 0; k < 40; ++k) {
                p += TPoint(std::abs(step(random)) / 4 + 2, step(random) / 4);
                object->AddPoint(p);
            }
            object->DoComplete();
        } else {
            const TPoint end = p + TPoint(step(random) * 4, step(random) * 4);
            object->SetLastPoint(end);
            object->AddPoint(end);
        }
        object->AfterComplete();
        objects.push_back(std::move(object));
    }
    return objects;
}

void BM_Paint500MixedObjects4K(benchmark::State& AState)
{
    const QSize size(3840, 2160);
    TBenchHost host(size);
    const auto objects = MakeMixedObjects(&host, size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : AState) {
        AState.PauseTiming();
        image.fill(Qt::white);
        AState.ResumeTiming();
        for (const auto& object : objects) {
            object->Paint(image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Paint500MixedObjects4K)->Unit(benchmark::kMillisecond);

// Text layout needs the application's fonts; the other benchmarks run without it.
void EnsureGuiApplication()
{
    if (QGuiApplication::instance()) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "bench_editor";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

// Prose with spaces and a line break now and then, as typed into a balloon.
QChar TypedChar(int AIndex)
{
    static const QString words = QStringLiteral("the quick brown fox jumps over a lazy dog ");
    return words[AIndex % words.size()];
}

void TypeInto(TGOText& AText, int ACount)
{
    for (int i = 0; i < ACount; ++i) {
        uint16_t key = 0;
        QChar keyChar = TypedChar(i);
        if (i % 80 == 79) {
            key = vkReturn;
            keyChar = QChar();
        }
        AText.KeyDown(key, keyChar, Qt::NoModifier);
    }
}

// 2,000 characters typed into one auto-width balloon: every keystroke lays the whole text out
// again to fit the balloon.
void BM_TypeIntoBalloon2000(benchmark::State& AState)
{
    EnsureGuiApplication();
    TBenchHost host(QSize(1920, 1080));
    for (auto _ : AState) {
        TGOTextBalloon balloon(&host);
        balloon.AddPoint({900, 100});
        balloon.AddPoint({900, 100});
        TypeInto(balloon, 2000);
        benchmark::DoNotOptimize(balloon.PointList()[2]);
    }
    AState.SetItemsProcessed(AState.iterations() * 2000);
}
BENCHMARK(BM_TypeIntoBalloon2000)->Unit(benchmark::kMillisecond);

// The same with the repaint the editor makes after each keystroke (the balloon alone, selected,
// on a full-HD picture).
void BM_TypeAndPaintBalloon2000(benchmark::State& AState)
{
    EnsureGuiApplication();
    const QSize size(1920, 1080);
    TBenchHost host(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (auto _ : AState) {
        TGOTextBalloon balloon(&host);
        balloon.AddPoint({900, 100});
        balloon.AddPoint({900, 100});
        balloon.SetSelected(true);
        for (int i = 0; i < 2000; ++i) {
            TypeInto(balloon, 1);
            balloon.Paint(image);
        }
        balloon.SetSelected(false);
        benchmark::DoNotOptimize(image.constBits());
    }
    AState.SetItemsProcessed(AState.iterations() * 2000);
}
BENCHMARK(BM_TypeAndPaintBalloon2000)->Unit(benchmark::kMillisecond);

// A history of 1,000 records (500 rectangles drawn, each moved once) undone to the start and
// redone to the end. Undoing a move takes a copy of every object in the picture for its redo.
void BM_UndoRedo1000Records(benchmark::State& AState)
{
    const QSize size(1920, 1080);
    TBenchHost host(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    TGraphicObjectList objects;
    THistory history;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> xs(0, size.width() - 100);
    std::uniform_int_distribution<int> ys(0, size.height() - 100);
    for (int i = 0; i < 500; ++i) {
        auto rect = std::make_unique<TGORectangle>(&host);
        const TPoint from(xs(random), ys(random));
        rect->AddPoint(from);
        rect->SetLastPoint(from + TPoint(60, 40));
        rect->AddPoint(from + TPoint(60, 40));
        rect->AfterComplete();
        TGraphicObj* added = rect.get();
        objects.Add(std::move(rect));
        history.Add(haObjectAdd, objects, added);
        added->SetCompleted(false);
        history.Add(haObjectSnapshot, objects, added);
        added->SetMovePoint(from);
        added->Translate(from + TPoint(7, 5));
        added->DoComplete();
    }
    for (auto _ : AState) {
        while (UndoLast(history, objects, image)) { }
        while (RedoNext(history, objects, image)) { }
        benchmark::DoNotOptimize(objects.Count());
    }
    AState.SetItemsProcessed(AState.iterations() * 2000);
}
BENCHMARK(BM_UndoRedo1000Records)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace grabwire
