/*
 * Keeps a promo picture, three space figures and a map of clickable areas, and finds the URL that
 * belongs to a point. A point goes from the promo data to its map, which asks its areas in turn
 * whether they contain it. For loading and saving, each class describes itself in a static table
 * that ties stored names to accessors. The accessors lock the object they read or write, so the
 * data can be shared between threads.
 */
#include "Classes/Promo.h"

#include "Utils/ObjectPersist.h"

namespace grabwire {

namespace {

// The integer values differ only in order, section and name, so the "0" and the flag they share
// are set here. Text values build their attribute directly, as they pass an empty string instead
// of "0".
TPersistValueAttribute Attribute(int32_t AOrder, const char* ASection, const char* AName)
{
    return TPersistValueAttribute(AOrder, QLatin1String(ASection), QLatin1String(AName),
                                  QStringLiteral("0"), true);
}

} // namespace

// --- TPromoRect ---------------------------------------------------------------------------

TPromoRect::TPromoRect(const QString& AURL, int32_t ALeft, int32_t ATop, int32_t ARight,
                       int32_t ABottom)
    : FLeft(ALeft)
    , FTop(ATop)
    , FRight(ARight)
    , FBottom(ABottom)
    , FURL(AURL)
{
}

const TPersistClass& TPromoRect::StaticPersistClass()
{
    using T = TPromoRect;
    // Built once, on the first call; C++ makes that initialization thread-safe. The later calls
    // return the same object. The names are part of the stored form, so renaming one cuts it off
    // from data already written.
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("Area")),
        {
            PersistValue(QStringLiteral("Left"), &T::Left, &T::SetLeft, Attribute(1, "", "Left")),
            PersistValue(QStringLiteral("Top"), &T::Top, &T::SetTop, Attribute(2, "", "Top")),
            PersistValue(QStringLiteral("Right"), &T::Right, &T::SetRight,
                         Attribute(3, "", "Right")),
            PersistValue(QStringLiteral("Bottom"), &T::Bottom, &T::SetBottom,
                         Attribute(4, "", "Bottom")),
            PersistValue(
                QStringLiteral("URL"), &T::URL, &T::SetURL,
                TPersistValueAttribute(5, QString(), QStringLiteral("URL"), QString(), true)),
        });
    return info;
}

bool TPromoRect::Contains(int32_t AX, int32_t AY) const
{
    // One lock covers all four comparisons, so no setter can move a side between them. With Left
    // 10 and Right 20, x from 10 to 19 is inside and 20 is not, so areas that share an edge do not
    // overlap. An area whose Left equals its Right contains no point.
    const auto guard = LockConst(*this);
    return AX >= FLeft && AX < FRight && AY >= FTop && AY < FBottom;
}

// --- TPromoMap ----------------------------------------------------------------------------

TPromoMap::TPromoMap()
    : TInterfacedObjectList<TPromoRect>(true)
{
}

const TPersistClass& TPromoMap::StaticPersistClass()
{
    // The value list is empty because the map has no fields of its own; its content is the areas
    // in the list.
    static const TPersistClass info(nullptr, TPersistObjectAttribute(1, QStringLiteral("Map")), {});
    return info;
}

IPtr<IPromoRect> TPromoMap::Items(int32_t AIndex)
{
    return IPtr<IPromoRect>(ItemAt(AIndex));
}

TPromoRect* TPromoMap::Add(const QString& AURL, int32_t ALeft, int32_t ATop, int32_t ARight,
                           int32_t ABottom)
{
    // The local reference keeps the new area alive while AddItem takes it.
    const IPtr<TPromoRect> area = MakeIntf<TPromoRect>(AURL, ALeft, ATop, ARight, ABottom);
    return AddItem(area.get());
}

// Empty when no area contains the point, but also when the area found has an empty URL; callers
// cannot tell the two apart.
QString TPromoMap::URLAt(int32_t AX, int32_t AY)
{
    QString url;
    ForEachObject([&](TPromoRect* AArea) {
        if (AArea->Contains(AX, AY)) {
            url = AArea->URL();
            return true;
        }
        return false;
    });
    return url;
}

// --- TPromoData ---------------------------------------------------------------------------

TPromoData::TPromoData()
    : FMap(MakeIntf<TPromoMap>())
{
    // Must run after FMap is created, which the initializer list ensures, because the persist
    // table reaches the map through Map().
    TObjectPersist::SetDefault(this);
}

const TPersistClass& TPromoData::StaticPersistClass()
{
    using T = TPromoData;
    // The image address is stored under the name "Image", not "ImageURL". The picture itself has
    // no entry and has to be set through SetImage. The map has no setter, as the object made in
    // the constructor is kept.
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("Promo")),
        {
            PersistValue(
                QStringLiteral("ImageURL"), &T::ImageURL, &T::SetImageURL,
                TPersistValueAttribute(1, QString(), QStringLiteral("Image"), QString(), true)),
            PersistValue(QStringLiteral("SpaceTotal"), &T::SpaceTotal, &T::SetSpaceTotal,
                         Attribute(2, "Space", "Total")),
            PersistValue(QStringLiteral("SpaceUsed"), &T::SpaceUsed, &T::SetSpaceUsed,
                         Attribute(3, "Space", "Used")),
            PersistValue(QStringLiteral("SpaceLeft"), &T::SpaceLeft, &T::SetSpaceLeft,
                         Attribute(4, "Space", "Left")),
            PersistObject(
                QStringLiteral("Map"), &T::Map, nullptr,
                TPersistValueAttribute(5, QString(), QStringLiteral("Map"), QString(), false)),
        });
    return info;
}

QString TPromoData::ImageURL() const
{
    const auto guard = LockConst(*this);
    return FImageURL;
}
QString TPromoData::GetImageURL()
{
    return ImageURL();
}
void TPromoData::SetImageURL(const QString& AValue)
{
    TLockGuard guard(*this);
    FImageURL = AValue;
}
QImage TPromoData::GetImage()
{
    // The copy made under the lock is cheap, since QImage shares its pixels until one side changes
    // them.
    TLockGuard guard(*this);
    return FImage;
}
void TPromoData::SetImage(const QImage& AValue)
{
    TLockGuard guard(*this);
    FImage = AValue;
}
IPtr<IPromoMap> TPromoData::GetMap()
{
    // No lock is needed: FMap is set in the constructor and not replaced afterwards.
    return IPtr<IPromoMap>(FMap.get());
}
QString TPromoData::URLAt(int32_t AX, int32_t AY)
{
    // This lock is taken before those of the areas. Code that holds an area's lock and then calls
    // in here would reverse that order and could deadlock.
    TLockGuard guard(*this);
    return FMap->URLAt(AX, AY);
}
// The three space figures are stored independently: none is computed from the others, and setting
// one leaves the rest as they were. As each read locks separately, a group of reads may straddle
// an update.
int32_t TPromoData::SpaceTotal() const
{
    const auto guard = LockConst(*this);
    return FSpaceTotal;
}
int32_t TPromoData::GetSpaceTotal()
{
    return SpaceTotal();
}
void TPromoData::SetSpaceTotal(int32_t AValue)
{
    TLockGuard guard(*this);
    FSpaceTotal = AValue;
}
int32_t TPromoData::SpaceUsed() const
{
    const auto guard = LockConst(*this);
    return FSpaceUsed;
}
int32_t TPromoData::GetSpaceUsed()
{
    return SpaceUsed();
}
void TPromoData::SetSpaceUsed(int32_t AValue)
{
    TLockGuard guard(*this);
    FSpaceUsed = AValue;
}
int32_t TPromoData::SpaceLeft() const
{
    const auto guard = LockConst(*this);
    return FSpaceLeft;
}
int32_t TPromoData::GetSpaceLeft()
{
    return SpaceLeft();
}
void TPromoData::SetSpaceLeft(int32_t AValue)
{
    TLockGuard guard(*this);
    FSpaceLeft = AValue;
}

} // namespace grabwire
