// The composition kept between repaints gives exactly the pixels of a fresh one.
#include "EditorTestSupport.h"

#include "UI/ImageEditor/EditorComposer.h"
#include "UI/ImageEditor/Tools.h"
#include "unit/ImageEditor/EditorTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

namespace grabwire {
namespace {

using test::BusyPicture;

std::unique_ptr<TGraphicObj> RandomObject(std::mt19937& ARandom, IEditorHost* AHost,
                                          const QSize& AImage)
{
    static constexpr std::array<TGraphic, 8> Kinds{gtLine,    gtArrow, gtPen,    gtRectangle,
                                                   gtEllipse, gtBlur,  gtMarker, gtNumber};
    std::uniform_int_distribution<int> kind(0, int(Kinds.size()) - 1);
    std::uniform_int_distribution<int> x(0, AImage.width() - 1);
    std::uniform_int_distribution<int> y(0, AImage.height() - 1);
    std::uniform_int_distribution<int> size(1, 3);
    auto object = CreateGraphicObj(Kinds[std::size_t(kind(ARandom))], AHost);
    object->SetColor(0xFF000000u | uint32_t(ARandom() & 0xFFFFFF));
    object->SetSize(uint8_t(size(ARandom)));
    const TPoint a(x(ARandom), y(ARandom));
    object->AddPoint(a);
    if (object->GraphicType() == gtPen || object->GraphicType() == gtMarker) {
        for (int i = 0; i < 5; ++i) {
            object->AddPoint(TPoint(x(ARandom), y(ARandom)));
        }
        object->SetCompleted(true);
    } else {
        object->SetLastPoint(TPoint(x(ARandom), y(ARandom)));
        object->AddPoint(object->LastPoint());
    }
    return object;
}

TEST(EditorComposer, CachedCompositionEqualsThePlainOne)
{
    test::TTestHost host;
    host.ImageSize = QSize(240, 160);
    const QImage picture = BusyPicture(240, 160);
    std::mt19937 random(20261214);
    for (int round = 0; round < 5; ++round) {
        TGraphicObjectList objects;
        for (int i = 0; i < 12; ++i) {
            objects.Add(RandomObject(random, &host, host.ImageSize));
        }
        ReAssignNumbers(objects);
        TEditorComposer cached;
        TEditorComposer plain;
        plain.SetCaching(false);
        std::uniform_int_distribution<int> pick(-1, objects.Count() - 1);
        for (int step = 0; step < 8; ++step) {
            const int index = pick(random);
            TGraphicObj* current = index >= 0 ? objects[index] : nullptr;
            if (current && step % 2 == 0) {
                current->SetSelected(!current->Selected());
            }
            // The current object moves, as in a drag; the others stay.
            for (int move = 0; move < 3; ++move) {
                if (current) {
                    current->SetMovePoint(current->PointList()[0]);
                    current->Translate(current->PointList()[0] + TPoint(3, 2));
                }
                const QImage a = cached.Compose(picture, objects, current).copy();
                const QImage b = plain.Compose(picture, objects, current).copy();
                ASSERT_EQ(a, b) << "round " << round << " step " << step << " move " << move;
                // Only a part on screen: exact there.
                const QRect area(move * 30, step * 5, 120, 90);
                const QImage part = cached.Compose(picture, objects, current, area).copy(area);
                ASSERT_EQ(part, b.copy(area)) << "round " << round << " step " << step;
            }
            ASSERT_EQ(cached.Flatten(picture, objects), plain.Flatten(picture, objects));
        }
    }
}

TEST(EditorComposer, ObjectsDrawnOneAfterAnother_Should_ComposeAsAFreshComposition)
{
    test::TTestHost host;
    host.ImageSize = QSize(240, 160);
    const QImage picture = BusyPicture(240, 160);
    std::mt19937 random(1214);
    TGraphicObjectList objects;
    TEditorComposer cached;
    TEditorComposer plain;
    plain.SetCaching(false);
    for (int i = 0; i < 24; ++i) {
        // Drawn: the new object is the current one, the one before it has just settled on top
        // of the kept composition (blurs among them read what lies below).
        TGraphicObj* drawn = objects[objects.Add(RandomObject(random, &host, host.ImageSize))];
        ReAssignNumbers(objects);
        ASSERT_EQ(cached.Compose(picture, objects, drawn).copy(),
                  plain.Compose(picture, objects, drawn).copy())
            << "object " << i;
        if (i % 5 == 4) {
            // Taken away again (an undo): what was kept no longer holds.
            objects.Remove(drawn);
            ReAssignNumbers(objects);
        }
        ASSERT_EQ(cached.Compose(picture, objects, nullptr).copy(),
                  plain.Compose(picture, objects, nullptr).copy())
            << "object " << i;
    }
    ASSERT_EQ(cached.Flatten(picture, objects), plain.Flatten(picture, objects));
}

// The size preview's picture is made on the encoder's thread from what the composer hands over:
// the kept composition and copies of the objects above it, or copies of all of them.
TEST(EditorComposer, FlattenLater_Should_GiveTheFlattenedPicture_WhateverTheEditorDoesMeanwhile)
{
    test::TTestHost host;
    host.ImageSize = QSize(240, 160);
    const QImage picture = BusyPicture(240, 160);
    std::mt19937 random(1215);
    TGraphicObjectList objects;
    TEditorComposer cached;
    TEditorComposer plain;
    plain.SetCaching(false);
    for (int i = 0; i < 16; ++i) {
        TGraphicObj* drawn = objects[objects.Add(RandomObject(random, &host, host.ImageSize))];
        ReAssignNumbers(objects);
        drawn->SetSelected(i % 3 == 0);
        cached.Compose(picture, objects, drawn);
        const QImage expected = plain.Flatten(picture, objects);
        std::function<QImage()> kept = cached.FlattenLater(picture, objects);
        std::function<QImage()> fresh = plain.FlattenLater(picture, objects);
        // The editor goes on before the worker runs: the new object moves, or goes (an undo),
        // and the composition is made again.
        if (i % 4 == 3) {
            objects.Remove(drawn);
            ReAssignNumbers(objects);
        } else {
            drawn->SetMovePoint(drawn->PointList()[0]);
            drawn->Translate(drawn->PointList()[0] + TPoint(7, 5));
        }
        cached.Compose(picture, objects, nullptr);
        QImage madeKept;
        QImage madeFresh;
        std::thread worker([&] {
            madeKept = kept();
            madeFresh = fresh();
        });
        worker.join();
        ASSERT_EQ(madeKept, expected) << "object " << i;
        ASSERT_EQ(madeFresh, expected) << "object " << i;
    }
}

TEST(EditorComposer, BlurCacheFollowsChangesBelow)
{
    test::TTestHost host;
    host.ImageSize = QSize(120, 80);
    QImage picture = BusyPicture(120, 80);
    TGraphicObjectList objects;
    auto blur = CreateGraphicObj(gtBlur, &host);
    blur->AddPoint(TPoint(10, 10));
    blur->AddPoint(TPoint(90, 60));
    TGraphicObj* blurObject = blur.get();
    objects.Add(std::move(blur));
    TEditorComposer cached;
    TEditorComposer plain;
    plain.SetCaching(false);
    EXPECT_EQ(cached.Flatten(picture, objects), plain.Flatten(picture, objects));
    // The picture under the blur changes: the kept result must not be reused.
    picture.setPixel(50, 30, 0xFFFFFFFF);
    EXPECT_EQ(cached.Flatten(picture, objects), plain.Flatten(picture, objects));
    // The box moves.
    blurObject->SetMovePoint(TPoint(10, 10));
    blurObject->Translate(TPoint(20, 15));
    cached.Invalidate();
    EXPECT_EQ(cached.Flatten(picture, objects), plain.Flatten(picture, objects));
}

} // namespace
} // namespace grabwire
