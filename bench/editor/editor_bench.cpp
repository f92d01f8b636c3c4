// Speed of the drawing objects: the blur of a full-HD box, and painting many objects onto a
// 4K picture as the editor does at every repaint.

#include "UI/ImageEditor/GaussianBlur.h"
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

} // namespace
} // namespace grabwire
