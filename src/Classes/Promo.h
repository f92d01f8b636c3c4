/*
 * Declares the promo data, its map and the map's areas, each both an interface for callers and a
 * class the serializer can fill. The data owns one map for its whole life, and the map lists the
 * areas.
 */
#pragma once

#include "Classes/Base.h"
#include "Intf/Promo.h"

namespace grabwire {

// Each accessor locks for a single field. A test that needs several sides at once belongs in a
// method such as Contains, which holds the lock throughout.
class TPromoRect : public TInterfacedObjectADC, public IPromoRect {
    GRABWIRE_PERSIST_CLASS
public:
    // Gives an area with all sides 0, which contains no point until its sides are set.
    TPromoRect() = default;
    TPromoRect(const QString& AURL, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);

    int32_t Left() const { return LockedRead(*this, FLeft); }
    void SetLeft(int32_t AValue) { LockedWrite(*this, FLeft, AValue); }
    int32_t Top() const { return LockedRead(*this, FTop); }
    void SetTop(int32_t AValue) { LockedWrite(*this, FTop, AValue); }
    int32_t Right() const { return LockedRead(*this, FRight); }
    void SetRight(int32_t AValue) { LockedWrite(*this, FRight, AValue); }
    int32_t Bottom() const { return LockedRead(*this, FBottom); }
    void SetBottom(int32_t AValue) { LockedWrite(*this, FBottom, AValue); }
    QString URL() const { return LockedRead(*this, FURL); }
    void SetURL(const QString& AValue) { LockedWrite(*this, FURL, AValue); }
    // Left and top inside, right and bottom outside.
    bool Contains(int32_t AX, int32_t AY) const;

private:
    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FRight = 0;
    int32_t FBottom = 0;
    QString FURL;
};

class TPromoMap : public TInterfacedObjectList<TPromoRect>, public IPromoMap {
    GRABWIRE_PERSIST_CLASS
public:
    TPromoMap();

    IPtr<IPromoRect> Items(int32_t AIndex) override;
    TPromoRect* Add(const QString& AURL, int32_t ALeft, int32_t ATop, int32_t ARight,
                    int32_t ABottom);
    // The URL of an area containing the point, or empty text.
    QString URLAt(int32_t AX, int32_t AY);
};

class TPromoData : public TInterfacedObjectADC, public IPromoData {
    GRABWIRE_PERSIST_CLASS
public:
    TPromoData();

    QString GetImageURL() override;
    // Not part of IPromoData, so it is reached only through the class itself.
    void SetImageURL(const QString& AValue);
    QImage GetImage() override;
    void SetImage(const QImage& AValue) override;
    IPtr<IPromoMap> GetMap() override;
    QString URLAt(int32_t AX, int32_t AY) override;
    int32_t GetSpaceTotal() override;
    int32_t GetSpaceUsed() override;
    int32_t GetSpaceLeft() override;

private:
    // The serializer's accessors.
    QString ImageURL() const;
    int32_t SpaceTotal() const;
    // The space setters are private: the values come in through the persist table, which may name
    // them because StaticPersistClass is a member.
    void SetSpaceTotal(int32_t AValue);
    int32_t SpaceUsed() const;
    void SetSpaceUsed(int32_t AValue);
    int32_t SpaceLeft() const;
    void SetSpaceLeft(int32_t AValue);
    // Lends the map without a reference; the pointer is good only while this object lives.
    TPromoMap* Map() const { return FMap.get(); }

    // Not in the persist table; null until SetImage is called.
    QImage FImage;
    QString FImageURL;
    IPtr<TPromoMap> FMap;
    int32_t FSpaceLeft = 0;
    int32_t FSpaceTotal = 0;
    int32_t FSpaceUsed = 0;
};

} // namespace grabwire
