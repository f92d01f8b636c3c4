/*
 * Drives the undo history through a small model of the editor: a picture, an object list, a
 * history, and commands that change them. Snapshots are recorded before the change they undo,
 * additions after the object has joined the list, and a deletion record takes its objects out of
 * the list itself. Undo and redo then have to bring back the pixels, the object state and the very
 * same object pointers. An object is owned by the list while it is in the picture and by a history
 * record while it is out of it, which two tests confirm by counting destructions.
 */
#include "EditorTestHost.h"
#include "UI/ImageEditor/History.h"
#include "UI/ImageEditor/Tools.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace grabwire {
namespace {

using test::TTestHost;

// The editor's image as the objects see it: its size follows the edited picture.
class TPictureHost : public TTestHost {
public:
    explicit TPictureHost(const QImage& AImage)
        : FImage(AImage)
    {
    }
    QSize GetImageSize() const override { return FImage.size(); }

private:
    // A reference, so the reported size changes with every assignment to the image, such as a crop
    // or its undo; the image must outlive the host.
    const QImage& FImage;
};

// A rectangle that counts its destructions, to show who frees it and that it happens once.
class TCountedRect : public TGORectangle {
public:
    using TGORectangle::TGORectangle;
    ~TCountedRect() override { ++Destroyed; }
    // Shared by all tests in the process, so each test that reads it sets it to 0 first.
    static inline int Destroyed = 0;
};

// A picture with detail everywhere, so a misplaced pixel shows.
QImage BusyPicture(int AWidth, int AHeight)
{
    QImage image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < AHeight; ++y) {
        for (int x = 0; x < AWidth; ++x) {
            // The factors 7 and 5 make red and green change at different rates across and down.
            // Pixel (40, 60) has red 280 % 256 = 24, green 300 % 256 = 44 and blue 100.
            image.setPixel(x, y,
                           0xFF000000u | uint32_t((x * 7 % 256) << 16)
                               | uint32_t((y * 5 % 256) << 8) | uint32_t((x + y) % 256));
        }
    }
    return image;
}

// An object's state in words: kind, points, text, colour and, for the markers, anchor and number.
std::string Describe(const TGraphicObj& AObject)
{
    std::string text = AObject.ClassName();
    for (const TPoint& p : AObject.PointList()) {
        text += " " + std::to_string(p.x()) + "," + std::to_string(p.y());
    }
    text += " '" + AObject.Text().toStdString() + "' " + std::to_string(AObject.Color());
    if (const auto* number = dynamic_cast<const TGONumber*>(&AObject)) {
        text += " @" + std::to_string(number->AnchorPoint().x()) + ","
            + std::to_string(number->AnchorPoint().y()) + " #" + std::to_string(number->Number());
    }
    if (const auto* balloon = dynamic_cast<const TGOTextBalloon*>(&AObject)) {
        text += " @" + std::to_string(balloon->AnchorPoint().x()) + ","
            + std::to_string(balloon->AnchorPoint().y());
    }
    return text;
}

// The editor's picture and history, with its editing commands as they record themselves.
class HistoryTest : public ::testing::Test {
public:
    HistoryTest()
        : FImage(BusyPicture(160, 120))
        , FHost(FImage)
    {
    }

    // The raw pointer is taken before the move and stays good while the list or a history record
    // owns the object. The record is made after the object joins the list, and the markers are
    // renumbered last, when the list is complete.
    template <class T> T* Add(std::unique_ptr<T> AObject)
    {
        T* object = AObject.get();
        FList.Add(std::move(AObject));
        FHistory.Add(haObjectAdd, FList, object);
        ReAssignNumbers(FList);
        return object;
    }

    // Plays a press, a drag and a release, which completes the object. The result is left
    // unselected, so a test that deletes a selection must choose one first.
    template <class T = TGORectangle> T* Draw(TPoint AFrom, TPoint ATo)
    {
        auto object = std::make_unique<T>(&FHost);
        object->AddPoint(AFrom);
        object->SetLastPoint(ATo);
        object->AddPoint(ATo);
        object->AfterComplete();
        object->SetSelected(false);
        return Add(std::move(object));
    }

    // The text is set after the addition was recorded and has no record of its own.
    TGOTextBalloon* Balloon(TPoint AFrom, TPoint ATo, const QString& AText)
    {
        TGOTextBalloon* balloon = Draw<TGOTextBalloon>(AFrom, ATo);
        balloon->SetText(AText);
        return balloon;
    }

    TGOImage* Paste(const QImage& APicture, TPoint AAt)
    {
        auto image = std::make_unique<TGOImage>(&FHost);
        image->AddPoint(AAt);
        image->SetImage(APicture);
        return Add(std::move(image));
    }

    // Selects exactly the listed objects; an empty list clears the selection.
    void Select(std::initializer_list<TGraphicObj*> AObjects)
    {
        for (int32_t i = 0; i < FList.Count(); ++i) {
            FList[i]->SetSelected(std::find(AObjects.begin(), AObjects.end(), FList[i])
                                  != AObjects.end());
        }
    }

    // A press on the object and a drag: brought to the top, recorded, moved or reshaped.
    void Drag(TGraphicObj* AObject, int32_t AKnot, TPoint AFrom, TPoint ATo)
    {
        // Extract hands over ownership and Add takes it back at the end of the list, so the
        // pointer stays valid.
        FList.Add(FList.Extract(AObject));
        AObject->DeleteRegion();
        AObject->SetCompleted(false);
        // The snapshot has to come before the geometry changes, or undo would restore the moved
        // shape.
        FHistory.Add(haObjectSnapshot, FList, AObject);
        // A negative knot means a move by the distance between the two points, and only then is
        // AFrom read; a knot from 0 up follows ATo alone.
        if (AKnot < 0) {
            AObject->SetMovePoint(AFrom);
            AObject->Translate(ATo);
        } else {
            AObject->SetResizeKnot(AKnot);
            AObject->Resize(ATo);
        }
        AObject->DoComplete();
        AObject->AfterComplete();
    }

    void DeleteSelected()
    {
        // The record itself takes the selected objects out of the list and becomes their owner.
        // With nothing selected it is still added, but empty.
        FHistory.Add(haObjectDel, FList);
        ReAssignNumbers(FList);
    }

    void DeleteAll()
    {
        // The last argument makes the record take every object, selected or not.
        FHistory.Add(haObjectDel, FList, nullptr, true);
        ReAssignNumbers(FList);
    }

    void SetToolColor(TAlphaColor AColor)
    {
        for (int32_t i = 0; i < FList.Count(); ++i) {
            TGraphicObj* object = FList[i];
            // Objects that already have the colour get no record, so the number of undo steps
            // equals the number of objects that really change.
            if (object->Selected() && object->Completed() && object->Color() != AColor) {
                FHistory.Add(haObjectSnapshot, FList, object);
                object->SetColor(AColor);
            }
        }
    }

    // Everything burnt into the pixels of R, the objects leave the picture.
    void Crop(const TRect& R)
    {
        // The full snapshot must be taken first, while the picture and the selection are still
        // unchanged.
        THistoryRec* rec = FHistory.Add(haFullSnapshot, FList, &FImage);
        Select({});
        // Painted before KeepOutOfPicture empties the list; afterwards there would be nothing left
        // to burn in.
        const QImage flat = Flatten();
        // The right and bottom of R are exclusive: {10, 10, 20, 20} gives a picture of 10 by 10.
        FImage = flat.copy(R.Normalized().ToQRect());
        // Moves the objects from the list to the record, which keeps them alive for undo.
        rec->KeepOutOfPicture(FList);
    }

    void ResizeImage(QSize ASize)
    {
        FHistory.Add(haFullSnapshot, FList, &FImage);
        // The ratio needs the old width: 240 / 160 = 1.5. After the next statement FImage.width()
        // would be 240 and the ratio 1.
        const double ratio = double(ASize.width()) / FImage.width();
        FImage = FImage.scaled(ASize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int32_t i = 0; i < FList.Count(); ++i) {
            FList[i]->Translate(ratio);
        }
    }

    // A picture larger than the image: the canvas grows to hold it, then it is pasted.
    void PasteEnlarged(const QImage& APicture)
    {
        FHistory.Add(haFullSnapshot, FList, &FImage);
        // expandedTo takes the larger of each side, so 160 by 120 with a 200 by 150 picture gives
        // 200 by 150, and the old image lies centred at (20, 15).
        const QSize size = FImage.size().expandedTo(APicture.size());
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter(&canvas).drawImage(
            QPoint((size.width() - FImage.width()) / 2, (size.height() - FImage.height()) / 2),
            FImage);
        FImage = canvas;
        Paste(APicture, {0, 0});
    }

    // FImage is passed along because undoing a full snapshot replaces the picture as well as the
    // objects.
    bool Undo() { return UndoLast(FHistory, FList, FImage); }
    bool Redo() { return RedoNext(FHistory, FList, FImage); }

    // The flattened picture, as the window takes it: nothing selected, every object painted.
    QImage Flatten()
    {
        // A lasting side effect: after Flatten nothing in the list is selected, so an action that
        // needs a selection has to make it afterwards.
        Select({});
        QImage flat = FImage.copy();
        for (int32_t i = 0; i < FList.Count(); ++i) {
            if (FList[i]->Completed()) {
                FList[i]->Paint(flat);
            }
        }
        return flat;
    }

    std::vector<std::string> State() const
    {
        std::vector<std::string> state;
        for (int32_t i = 0; i < FList.Count(); ++i) {
            state.push_back(Describe(*FList[i]));
        }
        return state;
    }

    // The same, in no particular order: undoing a move or a deletion does not restore the paint
    // order (the grabbed object stays on top, restored ones come back on top).
    std::vector<std::string> SortedState() const
    {
        std::vector<std::string> state = State();
        std::sort(state.begin(), state.end());
        return state;
    }

    // Plain pointers, to compare identity and not just equal content; they own nothing.
    std::vector<TGraphicObj*> Objects() const
    {
        std::vector<TGraphicObj*> objects;
        for (int32_t i = 0; i < FList.Count(); ++i) {
            objects.push_back(FList[i]);
        }
        return objects;
    }

    // Members are destroyed in reverse order: the list and the history free their objects while
    // the host those objects were built with still exists. FHost is likewise constructed after the
    // FImage it refers to.
    QImage FImage;
    TPictureHost FHost;
    THistory FHistory;
    TGraphicObjectList FList;
};

// A scene with one object of every kind, and the actions that change it.
struct TRoundTrip {
    const char* Name;
    // How many records Act must add, which is also how many undo and redo steps the test takes.
    int Records;
    std::function<void(HistoryTest&)> Act;
};

class HistoryRoundTrip : public HistoryTest, public ::testing::WithParamInterface<TRoundTrip> {
public:
    void SetUp() override
    {
        // Set before drawing, because new objects take the host's tool colour;
        // RecolourTheSelection relies on them not being green.
        FHost.ToolColor = PickerBlue;
        FRect = Draw({10, 10}, {50, 40});
        FLine = Draw<TGOArrow>({60, 100}, {140, 70});
        FBalloon = Balloon({70, 20}, {150, 60}, QStringLiteral("undo me"));
        FMarker = Draw<TGONumber>({30, 80}, {30, 80});
        FText = Draw<TGOText>({5, 100}, {5, 100});
        FText->SetText(QStringLiteral("two words"));
        FPicture = Paste(BusyPicture(20, 10).mirrored(), {120, 95});
    }

    TGORectangle* FRect = nullptr;
    TGOArrow* FLine = nullptr;
    TGOTextBalloon* FBalloon = nullptr;
    TGONumber* FMarker = nullptr;
    TGOText* FText = nullptr;
    TGOImage* FPicture = nullptr;
};

// Runs one action, then undoes and redoes it twice, since a record that works once might hand over
// its saved state and have nothing left for the next round. After undo the object states are
// compared sorted, after redo in exact paint order.
TEST_P(HistoryRoundTrip, UndoAndRedoRestoreObjectsGeometryAndImage)
{
    const TRoundTrip& trip = GetParam();
    // Flatten comes first because it clears the selection, so each action starts from the same
    // state.
    const QImage before = Flatten();
    const std::vector<std::string> stateBefore = SortedState();
    const std::vector<TGraphicObj*> objectsBefore = Objects();
    const int32_t records = FHistory.Count();

    trip.Act(*this);
    ASSERT_EQ(FHistory.Count(), records + trip.Records);
    const QImage after = Flatten();
    const std::vector<std::string> stateAfter = State();
    const std::vector<TGraphicObj*> objectsAfter = Objects();
    ASSERT_NE(after, before) << "the action changed nothing";

    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < trip.Records; ++i) {
            ASSERT_TRUE(Undo());
        }
        EXPECT_EQ(Flatten(), before) << "undo, round " << round;
        EXPECT_EQ(SortedState(), stateBefore) << "undo, round " << round;
        // Objects that were in the picture are the very same objects again.
        for (TGraphicObj* object : objectsBefore) {
            EXPECT_GE(FList.IndexOf(object), 0) << "undo, round " << round;
        }
        // Together with the lookups above, an equal count means that no extra object stays behind.
        EXPECT_EQ(FList.Count(), int32_t(objectsBefore.size()));

        for (int i = 0; i < trip.Records; ++i) {
            ASSERT_TRUE(Redo());
        }
        EXPECT_EQ(Flatten(), after) << "redo, round " << round;
        EXPECT_EQ(State(), stateAfter) << "redo, round " << round;
        EXPECT_EQ(Objects(), objectsAfter) << "redo, round " << round;
    }
    EXPECT_FALSE(FHistory.CanRedo());
}

INSTANTIATE_TEST_SUITE_P(
    EveryRecordKind, HistoryRoundTrip,
    ::testing::Values(TRoundTrip{"DrawARectangle", 1,
                                 [](HistoryTest& T) {
                                     T.Draw({90, 80}, {120, 110});
                                 }},
                      TRoundTrip{"MoveTheBalloon", 1,
                                 [](HistoryTest& T) {
                                     auto& self = static_cast<HistoryRoundTrip&>(T);
                                     T.Drag(self.FBalloon, -1, {100, 40}, {80, 70});
                                 }},
                      TRoundTrip{"PinTheMarkersTail", 1,
                                 [](HistoryTest& T) {
                                     auto& self = static_cast<HistoryRoundTrip&>(T);
                                     // Knot 0 is the end of the tail; the first point is not read
                                     // in a knot drag.
                                     T.Drag(self.FMarker, 0, {30, 90}, {70, 60});
                                 }},
                      TRoundTrip{"ResizeTheTextBox", 1,
                                 [](HistoryTest& T) {
                                     auto& self = static_cast<HistoryRoundTrip&>(T);
                                     // Point 2 is the corner that knot 2 moves, so the drag starts
                                     // right on the knot.
                                     const TPoint corner = self.FText->PointList()[2];
                                     // Narrower: the words wrap onto two rows.
                                     T.Drag(self.FText, 2, corner, corner + TPoint(-25, 20));
                                 }},
                      TRoundTrip{"MoveThePastedPicture", 1,
                                 [](HistoryTest& T) {
                                     auto& self = static_cast<HistoryRoundTrip&>(T);
                                     T.Drag(self.FPicture, -1, {125, 100}, {20, 20});
                                 }},
                      TRoundTrip{"DeleteTwoSelected", 1,
                                 [](HistoryTest& T) {
                                     auto& self = static_cast<HistoryRoundTrip&>(T);
                                     T.Select({self.FRect, self.FMarker});
                                     T.DeleteSelected();
                                 }},
                      TRoundTrip{"DeleteAll", 1, [](HistoryTest& T) { T.DeleteAll(); }},
                      TRoundTrip{"RecolourTheSelection", 2,
                                 [](HistoryTest& T) {
                                     auto& self = static_cast<HistoryRoundTrip&>(T);
                                     T.Select({self.FLine, self.FBalloon});
                                     T.SetToolColor(PickerGreen);
                                 }},
                      TRoundTrip{"Crop", 1,
                                 [](HistoryTest& T) {
                                     T.Crop({20, 15, 130, 105});
                                 }},
                      TRoundTrip{"ResizeTheImage", 1,
                                 [](HistoryTest& T) {
                                     T.ResizeImage({240, 150});
                                 }},
                      TRoundTrip{"PasteOntoAnEnlargedCanvas", 2,
                                 [](HistoryTest& T) { T.PasteEnlarged(BusyPicture(200, 150)); }},
                      TRoundTrip{"CropAfterAMove", 2,
                                 [](HistoryTest& T) {
                                     auto& self = static_cast<HistoryRoundTrip&>(T);
                                     // The two steps must come undone in reverse: first the crop
                                     // returns the objects to the list, then the snapshot takes
                                     // back the rectangle's move by (40, 30).
                                     T.Drag(self.FRect, -1, {20, 20}, {60, 50});
                                     T.Crop({5, 5, 100, 90});
                                 }}),
    [](const ::testing::TestParamInfo<TRoundTrip>& AInfo) {
        return std::string(AInfo.param.Name);
    });

TEST_F(HistoryTest, UndoneAdditionIsRedoneThenDiscardedByANewRecord)
{
    TCountedRect::Destroyed = 0;
    auto rect = std::make_unique<TCountedRect>(&FHost);
    rect->AddPoint({10, 10});
    rect->SetLastPoint({40, 30});
    rect->AddPoint({40, 30});
    TCountedRect* drawn = Add(std::move(rect));
    Draw({50, 50}, {70, 70});

    ASSERT_TRUE(Undo());
    ASSERT_TRUE(Undo());
    EXPECT_EQ(FList.Count(), 0);
    EXPECT_EQ(TCountedRect::Destroyed, 0); // kept by its record
    ASSERT_TRUE(Redo());
    EXPECT_EQ(FList[FList.Count() - 1], drawn); // the same object, on top

    ASSERT_TRUE(Undo());
    // A new record drops the two undone ones. Each owned a rectangle, but the second was a plain
    // TGORectangle, so the counter rises by one only.
    Draw({5, 5}, {25, 25});
    EXPECT_EQ(TCountedRect::Destroyed, 1); // its record was discarded
    EXPECT_FALSE(FHistory.CanRedo());
    EXPECT_EQ(FHistory.Count(), 1);
    EXPECT_EQ(FHistory.Position(), 0);
}

TEST_F(HistoryTest, ObjectsOutOfThePictureAreFreedWithTheirRecords)
{
    TCountedRect::Destroyed = 0;
    {
        THistory history;
        TGraphicObjectList list;
        QImage image = BusyPicture(50, 50);
        const auto counted = [&](int AX) {
            auto rect = std::make_unique<TCountedRect>(&FHost);
            rect->AddPoint({AX, 5});
            rect->SetLastPoint({AX + 10, 15});
            rect->AddPoint({AX + 10, 15});
            TCountedRect* added = rect.get();
            list.Add(std::move(rect));
            history.Add(haObjectAdd, list, added);
            return added;
        };
        counted(0);
        TCountedRect* deleted = counted(20);
        counted(40);
        deleted->SetSelected(true);
        history.Add(haObjectDel, list); // one object kept by a deletion record
        THistoryRec* crop = history.Add(haFullSnapshot, list, &image);
        crop->KeepOutOfPicture(list); // one kept by a crop
        ASSERT_TRUE(UndoLast(history, list, image));
        // The crop has to be in effect again here: were it still undone, the next addition would
        // discard its record.
        ASSERT_TRUE(RedoNext(history, list, image));
        counted(30);
        ASSERT_TRUE(UndoLast(history, list, image)); // one kept by an undone addition
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(TCountedRect::Destroyed, 0);
    }
    // Three rectangles were held by the deletion and the crop, and one by the undone addition.
    EXPECT_EQ(TCountedRect::Destroyed, 4);
}

TEST_F(HistoryTest, DeletedObjectsComeBackOnTopWithTheLastOneSelected)
{
    TGORectangle* a = Draw({10, 10}, {30, 30});
    TGORectangle* b = Draw({40, 10}, {60, 30});
    TGORectangle* c = Draw({70, 10}, {90, 30});
    Select({a, b});
    DeleteSelected();
    EXPECT_EQ(Objects(), std::vector<TGraphicObj*>({c}));
    ASSERT_TRUE(Undo());
    // c never left the list, so the restored pair lands above it in its old order, and the
    // selection goes to the last one only.
    EXPECT_EQ(Objects(), std::vector<TGraphicObj*>({c, a, b}));
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(c->Selected());
}

TEST_F(HistoryTest, DeleteWithNothingSelectedRecordsAnEmptyDeletion)
{
    Draw({10, 10}, {30, 30});
    const std::vector<TGraphicObj*> objects = Objects();
    DeleteSelected();
    EXPECT_EQ(FHistory.Count(), 2);
    EXPECT_EQ(FHistory.Items(1)->Objects().Count(), 0);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Objects(), objects);
}

TEST_F(HistoryTest, AllObjectsDeletionHoldsEveryObject)
{
    TGORectangle* a = Draw({10, 10}, {30, 30});
    TGORectangle* b = Draw({40, 10}, {60, 30});
    Select({b});
    DeleteAll();
    EXPECT_EQ(FList.Count(), 0);
    EXPECT_EQ(FHistory.Items(FHistory.Position())->Objects().Count(), 2);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Objects(), std::vector<TGraphicObj*>({a, b}));
    ASSERT_TRUE(Redo());
    EXPECT_EQ(FList.Count(), 0);
}

TEST_F(HistoryTest, ColourChangeRecordsEachObjectThatChanges)
{
    FHost.ToolColor = PickerRed;
    TGORectangle* a = Draw({10, 10}, {30, 30});
    TGORectangle* b = Draw({40, 10}, {60, 30});
    TGORectangle* c = Draw({70, 10}, {90, 30});
    // Changed directly, without a record, so b already has the target colour and adds nothing to
    // the count.
    b->SetColor(PickerGreen);
    Select({a, b, c});
    const int32_t records = FHistory.Count();
    SetToolColor(PickerGreen);
    EXPECT_EQ(FHistory.Count(), records + 2);
    ASSERT_TRUE(Undo());
    ASSERT_TRUE(Undo());
    EXPECT_EQ(a->Color(), PickerRed);
    EXPECT_EQ(b->Color(), PickerGreen);
    EXPECT_EQ(c->Color(), PickerRed);
}

TEST_F(HistoryTest, MarkersRenumberAfterADeletionAndItsUndo)
{
    TGONumber* one = Draw<TGONumber>({10, 10}, {10, 10});
    TGONumber* two = Draw<TGONumber>({40, 10}, {40, 10});
    TGONumber* three = Draw<TGONumber>({70, 10}, {70, 10});
    ASSERT_EQ(three->Number(), 3);
    Select({two});
    DeleteSelected();
    EXPECT_EQ(one->Number(), 1);
    EXPECT_EQ(three->Number(), 2);
    // Renumbering has to happen inside undo: three became 2 after the deletion, and two left the
    // list as 2, so the number would appear twice.
    ASSERT_TRUE(Undo());
    std::vector<int32_t> numbers;
    for (const TGONumber* marker : {one, two, three}) {
        numbers.push_back(marker->Number());
    }
    // The restored marker comes back on top, so which of two and three gets which number is left
    // open; only the set 1, 2, 3 is required.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, std::vector<int32_t>({1, 2, 3}));
    EXPECT_EQ(one->Number(), 1);
    ASSERT_TRUE(Redo());
    EXPECT_EQ(one->Number(), 1);
    EXPECT_EQ(three->Number(), 2);
}

TEST_F(HistoryTest, CropIsUndoneWithTheObjectsWhereTheyWere)
{
    TGORectangle* rect = Draw({100, 80}, {140, 110});
    // The rectangle lies wholly outside the cropped area, so the cropped pixels are the plain
    // picture's.
    Crop({10, 10, 20, 20});
    EXPECT_EQ(FImage.size(), QSize(10, 10));
    EXPECT_EQ(FList.Count(), 0);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(FImage, BusyPicture(160, 120));
    EXPECT_EQ(Objects(), std::vector<TGraphicObj*>({rect}));
    EXPECT_EQ(rect->PointList()[2], TPoint(140, 110));
    ASSERT_TRUE(Redo());
    EXPECT_EQ(FImage, BusyPicture(160, 120).copy(10, 10, 10, 10));
    EXPECT_EQ(FList.Count(), 0);
}

TEST_F(HistoryTest, AnEmptyTextRemovedOnDeselectionComesBack)
{
    TGOText* text = Draw<TGOText>({20, 20}, {20, 20});
    text->SetSelected(true);
    text->SetSelected(false);
    // Names the object outright, because it is no longer selected at this point.
    FHistory.Add(haObjectDel, FList, text);
    EXPECT_EQ(FList.Count(), 0);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Objects(), std::vector<TGraphicObj*>({text}));
    EXPECT_TRUE(text->Text().isEmpty());
}

TEST_F(HistoryTest, ARestoredSelectedTextBlinksAgain)
{
    TGOText* text = Draw<TGOText>({20, 20}, {20, 20});
    text->SetSelected(true);
    Drag(text, -1, {20, 20}, {40, 30}); // recorded while selected
    text->SetSelected(false);
    // Undo brings back the selection the snapshot saw, and with it the running caret timer.
    ASSERT_TRUE(Undo());
    EXPECT_TRUE(text->Selected());
    EXPECT_TRUE(text->CaretTimer().Enabled());
    text->SetSelected(false);
}

TEST_F(HistoryTest, RecordsWithoutTheirObjectsAreRefused)
{
    try {
        FHistory.Add(haObjectAdd, FList);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral(
                      "Use THistoryRec.Create(AAction: THistoryAction; AObject: TGraphicObj)"));
    }
    // The cast chooses the object overload, as Add also takes a picture pointer in this place. A
    // refused record leaves the history empty.
    EXPECT_THROW(FHistory.Add(haObjectSnapshot, FList, static_cast<TGraphicObj*>(nullptr)),
                 EAssertionFailed);
    EXPECT_EQ(FHistory.Count(), 0);
    EXPECT_FALSE(Undo());
    EXPECT_FALSE(Redo());
}

} // namespace
} // namespace grabwire
