// Compositions made on the composer's worker: while one is made the screen keeps the frame it
// showed last, the result for objects that changed meanwhile is dropped, and once it arrives
// the picture is exactly what a composition made at once gives.
#include "EditorTestSupport.h"

#include "UI/ImageEditor/EditorComposer.h"
#include "UI/ImageEditor/Tools.h"
#include "unit/ImageEditor/EditorTestHost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>

namespace grabwire {
namespace {

using test::BusyPicture;
using test::TEditorInput;

// Holds the composer's worker before each composition until it is let through.
class TWorkerGate {
public:
    explicit TWorkerGate(TEditorComposer& AComposer)
        : FComposer(AComposer)
    {
        FComposer.SetBeforeWork([this] {
            std::unique_lock lock(FLock);
            ++FEntered;
            FChanged.notify_all();
            FChanged.wait(lock, [this] { return FOpen || FAllowed > 0; });
            if (!FOpen) {
                --FAllowed;
            }
        });
    }
    ~TWorkerGate()
    {
        Open();
        FComposer.WaitForPending();
        FComposer.SetBeforeWork(nullptr);
    }
    TWorkerGate(const TWorkerGate&) = delete;
    TWorkerGate& operator=(const TWorkerGate&) = delete;

    void Open()
    {
        Change([this] { FOpen = true; });
    }
    void LetOneThrough()
    {
        Change([this] { ++FAllowed; });
    }
    // Until ACount compositions have come to the gate.
    void WaitForArrivals(int ACount)
    {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FEntered >= ACount; });
    }

private:
    void Change(const std::function<void()>& AChange)
    {
        const std::lock_guard lock(FLock);
        AChange();
        FChanged.notify_all();
    }

    TEditorComposer& FComposer;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FOpen = false;
    int FAllowed = 0;
    int FEntered = 0;
};

TGraphicObj* AddBox(TGraphicObjectList& AObjects, IEditorHost* AHost, TGraphic AKind,
                    const TRect& ABox, TAlphaColor AColor)
{
    auto object = CreateGraphicObj(AKind, AHost);
    object->SetColor(AColor);
    object->SetSize(2);
    object->AddPoint(ABox.TopLeft());
    object->SetLastPoint(ABox.BottomRight());
    object->AddPoint(ABox.BottomRight());
    object->AfterComplete();
    TGraphicObj* added = object.get();
    AObjects.Add(std::move(object));
    return added;
}

// The editor over a picture larger than its control, with a blur and boxes lying over each
// other; the second box from the bottom is the one grabbed from under the others.
struct TScene {
    TScene()
    {
        Editor = test::MakeEditor(BusyPicture(600, 420));
        Editor->ScrollImage(30, 20, true, true);
        TEditorController& c = Controller();
        c.Composer().SetWorker(TComposeWorker::Always);
        TGraphicObjectList& objects = c.GraphicObjectList();
        AddBox(objects, &c, gtBlur, TRect(40, 40, 260, 200), PickerRed);
        Grabbed = AddBox(objects, &c, gtRectangle, TRect(100, 80, 300, 240), PickerBlue);
        AddBox(objects, &c, gtEllipse, TRect(150, 100, 350, 260), PickerRed);
        AddBox(objects, &c, gtRectangle, TRect(200, 60, 400, 220), 0xFF20A020);
        AddBox(objects, &c, gtBlur, TRect(120, 150, 330, 300), PickerRed);
        c.Composer().Invalidate();
        Editor->SetGraphic(gtNone);
    }

    TEditorController& Controller() { return Editor->Controller(); }
    QRect Visible() { return Controller().VisibleArea(); }
    // The part of the screen's composition that is shown.
    QImage Shown() { return Controller().ComposeForScreen(Visible()).copy(Visible()); }
    // The same made at once, from scratch.
    QImage Expected()
    {
        TEditorController& c = Controller();
        TGraphicObj* current = c.GraphicObject() ? c.GraphicObject() : c.SelectedObject();
        TEditorComposer plain;
        plain.SetCaching(false);
        return plain.Compose(c.Bitmap(), c.GraphicObjectList(), current).copy(Visible());
    }
    // The screen once every composition asked for has arrived, through the event loop.
    QImage Settled()
    {
        TEditorComposer& composer = Controller().Composer();
        QImage shown = Shown();
        while (composer.Pending()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !composer.Pending(); }, 10000));
            shown = Shown();
        }
        return shown;
    }
    QImage Flattened()
    {
        TEditorComposer synchronous;
        synchronous.SetWorker(TComposeWorker::Never);
        return synchronous.Flatten(Controller().Bitmap(), Controller().GraphicObjectList());
    }

    std::unique_ptr<TImageEditor> Editor;
    TGraphicObj* Grabbed = nullptr;
    // On the grabbed box's left edge, where no other object lies.
    const TPoint GrabAt{100, 160};
};

TEST(EditorComposerWorker, DragFromUnderOthers_Should_ShowTheLastFrame_ThenTheExactPicture)
{
    TScene scene;
    TEditorController& c = scene.Controller();
    const QImage before = scene.Settled();
    ASSERT_EQ(before, scene.Expected());
    int32_t knot = -1;
    ASSERT_EQ(c.ObjectAtPoint(scene.Editor->BitmapToClient(scene.GrabAt, true), knot), 1);

    TWorkerGate gate(c.Composer());
    TEditorInput input(*scene.Editor);
    input.Press(scene.GrabAt);
    ASSERT_EQ(c.GraphicObject(), scene.Grabbed);
    EXPECT_EQ(scene.Shown(), before);
    EXPECT_TRUE(c.Composer().Pending());
    input.Move(scene.GrabAt + TPoint(40, 25));
    EXPECT_EQ(scene.Shown(), before);
    input.Move(scene.GrabAt + TPoint(90, 60));
    input.Release(scene.GrabAt + TPoint(90, 60));
    // The end of the move changes nothing below: what is being made still holds.
    EXPECT_TRUE(c.Composer().Pending());
    EXPECT_EQ(scene.Shown(), before);

    gate.Open();
    const QImage after = scene.Settled();
    EXPECT_EQ(after, scene.Expected());
    EXPECT_NE(after, before);
    EXPECT_EQ(scene.Grabbed->BoundsRect(), TRect(190, 140, 390, 300));
    EXPECT_EQ(c.GraphicObjectList()[c.GraphicObjectList().Count() - 1], scene.Grabbed);
    EXPECT_EQ(c.GetAsBitmap(), scene.Flattened());
    // Drawn over the screen's composition that arrived.
    const QImage screen = scene.Editor->grab().toImage();
    const TPoint edge(190, 200);
    EXPECT_EQ(screen.pixel(scene.Editor->BitmapToClient(edge, true)),
              scene.Expected().pixel(edge.x() - scene.Visible().left(),
                                     edge.y() - scene.Visible().top()));
}

// What the user does after the drag, while the composition below the dragged box is still
// being made.
TEST(EditorComposerWorker, EditsDuringAPendingComposition_Should_EndInTheExactPicture)
{
    struct TCase {
        const char* Name;
        std::function<void(TImageEditor&, TEditorInput&)> Edit;
        int Objects;
    };
    const TCase cases[] = {
        {"delete", [](TImageEditor&, TEditorInput& AInput) { AInput.Key(Qt::Key_Delete); }, 4},
        {"undo", [](TImageEditor& AEditor, TEditorInput&) { AEditor.Undo(); }, 5},
        {"undo, redo",
         [](TImageEditor& AEditor, TEditorInput&) {
             AEditor.Undo();
             AEditor.Redo();
         },
         5},
        {"delete, undo",
         [](TImageEditor& AEditor, TEditorInput& AInput) {
             AInput.Key(Qt::Key_Delete);
             AEditor.Undo();
         },
         5},
        {"deselect, colour of none",
         [](TImageEditor& AEditor, TEditorInput&) {
             AEditor.Controller().SelectAll(false);
             AEditor.SetToolColor(PickerBlue);
         },
         5},
    };
    for (const TCase& test : cases) {
        TScene scene;
        TEditorController& c = scene.Controller();
        const QImage before = scene.Settled();
        TWorkerGate gate(c.Composer());
        TEditorInput input(*scene.Editor);
        input.Drag(scene.GrabAt, scene.GrabAt + TPoint(70, -30));
        EXPECT_EQ(scene.Shown(), before) << test.Name;
        ASSERT_TRUE(c.Composer().Pending()) << test.Name;
        test.Edit(*scene.Editor, input);
        EXPECT_EQ(scene.Shown(), before) << test.Name;
        gate.Open();
        EXPECT_EQ(scene.Settled(), scene.Expected()) << test.Name;
        EXPECT_EQ(c.GraphicObjectList().Count(), test.Objects) << test.Name;
        EXPECT_EQ(c.GetAsBitmap(), scene.Flattened()) << test.Name;
    }
}

// The worker's result for objects that changed while it worked is never used.
TEST(EditorComposerWorker, ResultForObjectsChangedMeanwhile_Should_BeDropped)
{
    test::TTestHost host;
    host.ImageSize = QSize(240, 160);
    const QImage picture = BusyPicture(240, 160);
    TGraphicObjectList objects;
    AddBox(objects, &host, gtRectangle, TRect(20, 20, 120, 90), PickerBlue);
    TGraphicObj* moved = AddBox(objects, &host, gtEllipse, TRect(60, 40, 200, 130), PickerRed);
    TGraphicObj* selected = AddBox(objects, &host, gtBlur, TRect(90, 30, 170, 110), PickerRed);
    AddBox(objects, &host, gtRectangle, TRect(10, 100, 230, 150), 0xFF20A020);
    TEditorComposer composer;
    composer.SetWorker(TComposeWorker::Always);
    TEditorComposer plain;
    plain.SetCaching(false);
    const QImage first = composer.Compose(picture, objects, nullptr).copy();
    ASSERT_EQ(first, plain.Compose(picture, objects, nullptr));

    TWorkerGate gate(composer);
    // The selection changes what lies below: made on the worker, the last frame meanwhile.
    selected->SetSelected(true);
    EXPECT_EQ(composer.Compose(picture, objects, nullptr), first);
    ASSERT_TRUE(composer.Pending());
    // An object below moves before the worker is done; the composition is asked for anew.
    gate.WaitForArrivals(1);
    moved->SetMovePoint(TPoint(60, 40));
    moved->Translate(TPoint(30, 10));
    composer.Invalidate();
    EXPECT_FALSE(composer.Pending());
    EXPECT_EQ(composer.Compose(picture, objects, nullptr), first);
    ASSERT_TRUE(composer.Pending());
    // The first work ends (the second reached the gate behind it) and its news is delivered:
    // nothing of it is used.
    gate.LetOneThrough();
    gate.WaitForArrivals(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(composer.Compose(picture, objects, nullptr), first);
    EXPECT_TRUE(composer.Pending());
    gate.Open();
    composer.WaitForPending();
    const QImage expected = plain.Compose(picture, objects, nullptr).copy();
    EXPECT_NE(expected, first);
    EXPECT_EQ(composer.Compose(picture, objects, nullptr), expected);
    EXPECT_FALSE(composer.Pending());
}

// A session of random changes: every frame is the exact composition or, while one is being
// made, the frame before it; after waiting it is always exact.
TEST(EditorComposerWorker, EveryFrame_Should_BeExactOrTheLastOne)
{
    test::TTestHost host;
    host.ImageSize = QSize(240, 160);
    const QImage picture = BusyPicture(240, 160);
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> coordinate(0, 200);
    TGraphicObjectList objects;
    const TGraphic kinds[] = {gtRectangle, gtEllipse, gtBlur, gtArrow};
    for (int i = 0; i < 14; ++i) {
        const TPoint corner(coordinate(random), coordinate(random) * 3 / 5);
        AddBox(objects, &host, kinds[i % 4], TRect(corner, corner + TPoint(60, 40)),
               0xFF000000u | uint32_t(random() & 0xFFFFFF));
    }
    TEditorComposer composer;
    composer.SetWorker(TComposeWorker::Always);
    TEditorComposer plain;
    plain.SetCaching(false);
    QImage last;
    TGraphicObj* current = nullptr;
    for (int step = 0; step < 60; ++step) {
        std::uniform_int_distribution<int> pick(0, objects.Count() - 1);
        TGraphicObj* object = objects[pick(random)];
        switch (step % 5) {
        case 0: // grabbed: to the top, the current one
            current = object;
            objects.Add(objects.Extract(object));
            break;
        case 1: // the current one moves
            if (current) {
                current->SetMovePoint(current->PointList()[0]);
                current->Translate(current->PointList()[0] + TPoint(4, 3));
            }
            break;
        case 2: // settled on top
            current = nullptr;
            break;
        case 3: // selection changes below
            object->SetSelected(!object->Selected());
            break;
        default: // an object below changes where the composer cannot see
            if (object != current) {
                object->SetSize(uint8_t(1 + step % 3));
                composer.Invalidate();
            }
            break;
        }
        const QImage expected = plain.Compose(picture, objects, current).copy();
        const QImage frame = composer.Compose(picture, objects, current).copy();
        if (frame != expected) {
            ASSERT_TRUE(composer.Pending()) << "step " << step;
            ASSERT_EQ(frame, last) << "step " << step;
        }
        last = frame;
        if (step % 3 == 2) {
            composer.WaitForPending();
            last = composer.Compose(picture, objects, current).copy();
            ASSERT_EQ(last, expected) << "step " << step;
        }
    }
    composer.WaitForPending();
    EXPECT_EQ(composer.Flatten(picture, objects), plain.Flatten(picture, objects));
}

TEST(EditorComposerWorker, ThePictureAlone_Should_BeSharedNotCopied)
{
    const QImage picture = BusyPicture(300, 200);
    TGraphicObjectList none;
    TEditorComposer composer;
    EXPECT_EQ(composer.Compose(picture, none, nullptr).constBits(), picture.constBits());
}

} // namespace
} // namespace grabwire
