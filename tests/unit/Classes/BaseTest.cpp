#include "Classes/Base.h"
#include "PersistSamples.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <atomic>
#include <latch>
#include <thread>

using namespace grabwire;
using namespace grabwire::test;

namespace {

// Takes and drops references to itself while it is being built.
class TSelfReferencing : public TInterfacedObjectADC {
public:
    TSelfReferencing()
    {
        IPtr<ILock> self(this);
        self->Lock();
        self->Unlock();
    }

protected:
    ~TSelfReferencing() override { ++GDestroyed; }
};

} // namespace

TEST(InterfacedObject, LastRelease_Should_DestroyAutoDestroyingObject)
{
    const int before = GDestroyed;
    IPtr<TPlainObject> object = MakeIntf<TPlainObject>();
    EXPECT_EQ(object->RefCount(), 1);
    IPtr<ILock> second = object;
    EXPECT_EQ(object->RefCount(), 2);
    object.reset();
    EXPECT_EQ(GDestroyed, before);
    second.reset();
    EXPECT_EQ(GDestroyed, before + 1);
}

TEST(InterfacedObject, ReferencesTakenInConstructor_Should_NotDestroyIt)
{
    const int before = GDestroyed;
    IPtr<TSelfReferencing> object = MakeIntf<TSelfReferencing>();
    EXPECT_EQ(GDestroyed, before);
    EXPECT_EQ(object->RefCount(), 1);
    object.reset();
    EXPECT_EQ(GDestroyed, before + 1);
}

TEST(InterfacedObject, ObjectWithoutAutoDestroy_Should_SurviveCountReturningToZero)
{
    const int before = GDestroyed;
    TOwned<TPlainObject> owned = MakeOwned<TPlainObject>(false);
    int released = 0;
    owned->OnReferencesReleased = [&] {
        ++released;
        throw Exception(QStringLiteral("swallowed"));
    };
    {
        IPtr<ILock> reference(owned.get());
        EXPECT_EQ(owned->RefCount(), 1);
    }
    EXPECT_EQ(released, 1);
    EXPECT_EQ(owned->RefCount(), 0);
    EXPECT_EQ(GDestroyed, before);
    owned->Lock(); // still usable
    owned->Unlock();
    owned.reset();
    EXPECT_EQ(GDestroyed, before + 1);
}

TEST(InterfacedObject, FreeingReferencedAutoDestroyingObject_Should_FailAndKeepIt)
{
    const int before = GDestroyed;
    IPtr<TPlainObject> object = MakeIntf<TPlainObject>();
    try {
        object->Free();
        FAIL() << "Free succeeded";
    } catch (const EInvalidPointer& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Invalid pointer operation"));
    }
    EXPECT_EQ(GDestroyed, before);
    object.reset();
    EXPECT_EQ(GDestroyed, before + 1);
}

TEST(InterfacedObject, Lock_Should_BeReentrantAndExcludeOtherThreads)
{
    // Two threads take the lock twice and give one back, many times over: the section that
    // follows, still held once, must never be entered by both. Each yields the processor inside
    // the section, where the other would get in if the lock let it; the counter, bumped there in
    // two steps, would then lose updates.
    constexpr int Rounds = 2000;
    IPtr<TPlainObject> object = MakeIntf<TPlainObject>();
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    int counter = 0; // guarded by the object's lock alone
    std::latch start(2);
    const auto work = [&] {
        start.arrive_and_wait();
        for (int i = 0; i < Rounds; ++i) {
            object->Lock();
            object->Lock();
            object->Unlock();
            if (inside.fetch_add(1) != 0) {
                ++overlaps;
            }
            const int seen = counter;
            std::this_thread::yield();
            counter = seen + 1;
            inside.fetch_sub(1);
            object->Unlock();
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(counter, 2 * Rounds);
}

TEST(Facets, RequestOnUnpreparedClass_Should_FailWithItsMessage)
{
    IPtr<TPlainObject> object = MakeIntf<TPlainObject>();
    try {
        QueryInterface<IXMLPersistence>(object);
        FAIL() << "a facet was built";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("Класс TPlainObject не подготовлен для XML-сериализации"));
    }
    try {
        QueryInterface<IObjectAssign>(object);
        FAIL() << "a facet was built";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("Класс TPlainObject не подготовлен для получения значений "
                                 "свойств от другого объекта"));
    }
}

TEST(Facets, HeldFacet_Should_KeepServedObjectAlive)
{
    const int before = GDestroyed;
    IPtr<TSample> object = MakeIntf<TSample>();
    IPtr<IXMLPersistence> facet = QueryInterface<IXMLPersistence>(object);
    ASSERT_TRUE(facet);
    EXPECT_EQ(object->RefCount(), 2);
    object.reset();
    EXPECT_EQ(GDestroyed, before);
    EXPECT_TRUE(facet->Check(false));
    const QString xml = facet->ToString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Sample Version=\"2\"")));
    facet.reset();
    EXPECT_EQ(GDestroyed, before + 1);
}

TEST(Facets, EveryRequest_Should_BuildAFreshFacet)
{
    IPtr<TSample> object = MakeIntf<TSample>();
    IPtr<IObjectAssign> first = QueryInterface<IObjectAssign>(object);
    IPtr<IObjectAssign> second = QueryInterface<IObjectAssign>(object);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(object->RefCount(), 3);
}

TEST(Facets, Failure_Should_RaiseItsOwnErrorWithItsMessage)
{
    IPtr<TSample> object = MakeIntf<TSample>();
    IPtr<IXMLPersistence> facet = QueryInterface<IXMLPersistence>(object);
    try {
        facet->FromString(QStringLiteral("<Other Version=\"1\"/>"));
        FAIL() << "no error raised";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Wrong XML file format. Can't find root node."));
    }
}

TEST(Facets, Assign_Should_CopyPersistedValuesAndRefuseUnpreparedSource)
{
    IPtr<TSample> source = MakeIntf<TSample>();
    source->SetTitle(QStringLiteral("copied"));
    source->SetNumber(5);
    IPtr<TSample> dest = MakeIntf<TSample>();
    QueryInterface<IObjectAssign>(dest)->Assign(source.get());
    EXPECT_EQ(dest->GetTitle(), QStringLiteral("copied"));
    EXPECT_EQ(dest->GetNumber(), 5);

    IPtr<TPlainObject> plain = MakeIntf<TPlainObject>();
    try {
        QueryInterface<IObjectAssign>(dest)->Assign(plain.get());
        FAIL() << "an unprepared source was taken";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("Класс TPlainObject не подготовлен для передачи значений свойств "
                                 "другому объекту"));
    }

    IPtr<TSample> target = MakeIntf<TSample>();
    QueryInterface<IObjectAssign>(source)->AssignTo(target.get());
    EXPECT_EQ(target->GetTitle(), QStringLiteral("copied"));
}

TEST(Facets, StreamAndDocument_Should_RoundTrip)
{
    IPtr<TSample> source = MakeIntf<TSample>();
    source->SetTitle(QStringLiteral("stream"));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QueryInterface<IXMLPersistence>(source)->ToStream(&buffer);
    buffer.seek(0);
    IPtr<TSample> read = MakeIntf<TSample>();
    QueryInterface<IXMLPersistence>(read)->FromStream(&buffer);
    EXPECT_EQ(read->GetTitle(), QStringLiteral("stream"));

    std::shared_ptr<pugi::xml_document> doc = QueryInterface<IXMLPersistence>(source)->ToDoc();
    IPtr<TSample> fromDoc = MakeIntf<TSample>();
    QueryInterface<IXMLPersistence>(fromDoc)->FromDoc(doc.get());
    EXPECT_EQ(fromDoc->GetTitle(), QStringLiteral("stream"));
}

TEST(ObjectList, ForEachFunction_Should_StopAfterFirstTrue)
{
    IPtr<TSampleList> list = MakeIntf<TSampleList>();
    int calls = 0;
    list->ForEachObject([&](TSampleItem*) { ++calls; });
    list->ForEachObject([&](TSampleItem*) -> bool { return ++calls > 0; });
    EXPECT_EQ(calls, 0);

    list->Add(QStringLiteral("a"));
    list->Add(QStringLiteral("b"));
    list->Add(QStringLiteral("c"));
    list->ForEachObject([&](TSampleItem*) -> bool {
        ++calls;
        return true;
    });
    EXPECT_EQ(calls, 1);

    QStringList seen;
    list->ForEachObject([&](TSampleItem* AItem) {
        seen << AItem->GetText();
        EXPECT_EQ(int32_t(list->Count()), 3); // the lock is re-entrant
    });
    EXPECT_EQ(seen, QStringList({"a", "b", "c"}));
}

TEST(ObjectList, IndexOutsideRange_Should_RaiseRangeError)
{
    IPtr<TSampleList> list = MakeIntf<TSampleList>();
    list->Add(QStringLiteral("only"));
    for (int32_t index : {-1, 1, 5}) {
        EXPECT_THROW(list->Item(index), EArgumentOutOfRangeException) << index;
        EXPECT_THROW(list->DeleteItem(index), EArgumentOutOfRangeException) << index;
    }
    EXPECT_EQ(int32_t(list->Count()), 1);
    list->Clear();
    EXPECT_EQ(int32_t(list->Count()), 0);
}

TEST(ObjectList, AutoDestroyingItems_Should_BeHeldByReference)
{
    class TCountedList : public TInterfacedObjectList<TPlainObject> {
    public:
        using TInterfacedObjectList<TPlainObject>::AddItem;
    };
    const int before = GDestroyed;
    IPtr<TPlainObject> item = MakeIntf<TPlainObject>();
    {
        IPtr<TCountedList> list = MakeIntf<TCountedList>();
        list->AddItem(item.get());
        EXPECT_EQ(item->RefCount(), 2);
    }
    EXPECT_EQ(GDestroyed, before);
    EXPECT_EQ(item->RefCount(), 1);
}

TEST(Facets, ContainedObject_Should_AnswerFromItsOwnInterfacesOnly)
{
    IPtr<TSample> object = MakeIntf<TSample>();
    IPtr<IXMLPersistence> facet = QueryInterface<IXMLPersistence>(object);
    auto* contained = dynamic_cast<TContainedObjectADC*>(facet.get());
    ASSERT_NE(contained, nullptr);
    EXPECT_TRUE(contained->QueryInterface<IXMLPersistence>());
    EXPECT_FALSE(contained->QueryInterface<ILock>()); // the controller's, not the facet's
    EXPECT_FALSE(contained->QueryInterface<IObjectAssign>());
    EXPECT_EQ(contained->Controller(), static_cast<IInterface*>(object.get()));
}
