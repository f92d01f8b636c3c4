#pragma once

#include "Utils/Exceptions.h"
#include "Utils/ObjectPersistTypes.h"

#include <QFileDevice>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>

class QIODevice;

namespace grabwire {

class TStringList;

GRABWIRE_DECLARE_EXCEPTION(EReadError, Exception)
GRABWIRE_DECLARE_EXCEPTION(EXMLDocError, Exception)

using TPersisPropertyProcedure
    = std::function<void(const TPersistProperty& AProperty, const TPersistValueAttribute& AAttr)>;
using TPersistObjectListItemProcedure = std::function<void(TObject* AItem)>;

// The one serializer: writes objects to XML, INI and binary streams, reads them back, resets them
// to their defaults and copies them, all from the classes' declaration tables. It keeps no state
// and takes no lock of its own; the objects' accessors take theirs.
class TObjectPersist {
public:
    TObjectPersist() = delete;

    static bool CanSerialize(TObject* AObj);
    static int32_t GetObjectVersion(const TObject* AObj);
    static QString GetObjectName(const TObject* AObj);

    static void SetDefault(TObject* AObj);
    static void Assign(TObject* ASource, TObject* ADest);
    static void ForEachProperty(TObject* AObj, const TPersisPropertyProcedure& APropProc);
    static void ForEachObjListItem(TObject* AObj, const TPersistObjectListItemProcedure& AProc);

    // Replaces the file atomically and leaves it readable by its owner only (by default).
    static void ToXMLFile(TObject* AObj, const QString& AFileName,
                          QFileDevice::Permissions APermissions
                          = QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Appends the object's root element to AXMLDoc, which is created when null.
    static void ToXMLDoc(TObject* AObj, std::shared_ptr<pugi::xml_document>& AXMLDoc);
    static void ToXMLNode(TObject* AObj, pugi::xml_node ANode);
    static QString ToXMLString(TObject* AObj);

    // Never raises for a damaged file: the failure goes to the log.
    static void FromXMLFile(TObject* AObj, const QString& AFileName);
    static void FromXMLDoc(TObject* AObj, const pugi::xml_document* AXMLDoc);
    static void FromXMLNode(TObject* AObj, pugi::xml_node ANode);
    static void FromXMLString(TObject* AObj, const QString& AXMLStr);
    // Parses an XML document of any encoding pugixml recognises; EXMLDocError when it is none.
    static std::shared_ptr<pugi::xml_document> ParseXMLDocument(const QByteArray& AData);

    static void ToINI(TObject* AObj, const QString& AFileName);
    static void FromINI(TObject* AObj, const QString& AFileName);

    static void ToStream(TObject* AObj, QIODevice& AStream);
    static void FromStream(TObject* AObj, QIODevice& AStream);

    // The steps the encodings share.
    static void CheckCanSerialize(TObject* AObj);
    static void CheckPropertyType(const TPersistProperty& AProperty, TObject& AObj);
    static QString GetValue(const TPersistProperty& AProperty, const TObject& AObj);
    static void SetValue(const TPersistProperty& AProperty, TObject& AObj, const QString& AText);
    static bool IsObjectList(TObject* AObj);
    static TStringList* AsStringList(TObject* AObj);
    // Whether the property is left out of an object of version AVersion.
    static bool SkippedByVersion(const TPersistProperty& AProperty, int32_t AVersion);
    // The object a property holds, created first when it holds none and is writable.
    static TObject* ObtainObject(const TPersistProperty& AProperty, TObject& AObj);

    // Integer text as stored: decimal, or hexadecimal after "$"; anything else is 0.
    static int64_t StrToIntDef0(const QString& AText, bool A64Bit);
    // Floating-point text with "." as the separator, whatever the user's locale.
    static QString FloatToText(double AValue);
    static double TextToFloat(const QString& AText);

    // Called by ToXMLFile after the new content is written and before it replaces the file; lets
    // a test stop the program at the worst moment. Not for the program's own use.
    static inline std::function<void(const QString& AFileName)> BeforeReplaceHook;
};

} // namespace grabwire
