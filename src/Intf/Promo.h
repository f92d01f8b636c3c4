#pragma once

#include "Intf/Base.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>

namespace grabwire {

class IPromoRect : public virtual IInterface {
public:
    static constexpr const char* IID = "{9CE7573D-4A4A-4A22-8328-27AED8F6A6D8}";
};

class IPromoMap : public virtual IObjectList {
public:
    static constexpr const char* IID = "{0172CB05-1C70-46DC-B41E-856338A68558}";
    virtual IPtr<IPromoRect> Items(int32_t AIndex) = 0;
};

// The account's storage figures and its banner with clickable areas.
class IPromoData : public virtual IInterface {
public:
    static constexpr const char* IID = "{22CD0085-ED96-47EE-B90C-A54D9633A852}";
    virtual QString GetImageURL() = 0;
    virtual QImage GetImage() = 0;
    virtual void SetImage(const QImage& AValue) = 0;
    virtual IPtr<IPromoMap> GetMap() = 0;
    // The link of the first area holding the point (right and bottom edges excluded).
    virtual QString URLAt(int32_t AX, int32_t AY) = 0;
    virtual int32_t GetSpaceTotal() = 0;
    virtual int32_t GetSpaceUsed() = 0;
    virtual int32_t GetSpaceLeft() = 0;
};

class IVersion : public virtual IInterface {
public:
    static constexpr const char* IID = "{7B9096F0-D391-4CF0-8B8B-B76EB4E5D885}";
    virtual QString GetVersion() = 0;
    virtual QString GetURL() = 0;
    virtual int32_t GetSize() = 0;
};

class ILoginSocialResponse : public virtual IInterface {
public:
    static constexpr const char* IID = "{1760CA08-3DC1-491C-AD00-9CA033715019}";
    virtual QString GetLogin() = 0;
    virtual QString GetPassword() = 0;
    virtual QString GetMsg() = 0;
};

} // namespace grabwire
