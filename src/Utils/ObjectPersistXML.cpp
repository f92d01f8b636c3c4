// The XML encoding of the serializer.

#include "Intf/Base.h"
#include "Utils/Logger.h"
#include "Utils/ObjectPersist.h"
#include "Utils/StringList.h"

#include <QFile>
#include <QSaveFile>

namespace grabwire {

namespace {

// Attribute that holds the stored-form version on root, nested object and list item elements.
const char* const kVersion = "Version";

// Collects the output in memory; pugixml may hand over a document in several pieces, so each call
// appends to what is already there.
class TByteArrayWriter : public pugi::xml_writer {
public:
    void write(const void* AData, size_t ASize) override
    {
        FData.append(static_cast<const char*>(AData), static_cast<qsizetype>(ASize));
    }
    QByteArray FData;
};

QByteArray U8(const QString& AText)
{
    return AText.toUtf8();
}

QString FromU8(const char* AText)
{
    return QString::fromUtf8(AText);
}

// Ignores case, unlike pugixml's own child and attribute lookups, which need the exact name.
bool SameName(const pugi::xml_node& ANode, const QString& AName)
{
    return FromU8(ANode.name()).compare(AName, Qt::CaseInsensitive) == 0;
}

// The element that groups a value: the node itself, or its first child of that name (appended
// when ACreate and missing).
pugi::xml_node SectionElement(pugi::xml_node ANode, const QString& ASection, bool ACreate)
{
    // No extra level is needed when the section is empty or names the node itself: section
    // "config" on the element Config stays on Config.
    if (ASection.isEmpty() || SameName(ANode, ASection)) {
        return ANode;
    }
    const QByteArray name = U8(ASection);
    pugi::xml_node section = ANode.child(name.constData());
    if (!section && ACreate) {
        section = ANode.append_child(name.constData());
    }
    return section;
}

// Reuses an attribute of that name, since a second one on the same element would make the XML
// ill-formed.
void SetAttribute(pugi::xml_node ANode, const QString& AName, const QString& AValue)
{
    const QByteArray name = U8(AName);
    pugi::xml_attribute attribute = ANode.attribute(name.constData());
    if (!attribute) {
        attribute = ANode.append_attribute(name.constData());
    }
    attribute.set_value(U8(AValue).constData());
}

// Falls back to 1 for an empty node, a missing attribute or text that is no integer: " 3 " gives
// 3, "3a" gives 1.
int32_t StoredVersion(const pugi::xml_node& ANode)
{
    if (!ANode) {
        return 1;
    }
    const pugi::xml_attribute attribute = ANode.attribute(kVersion);
    if (!attribute) {
        return 1;
    }
    bool ok = false;
    const int32_t version = FromU8(attribute.value()).trimmed().toInt(&ok);
    return ok ? version : 1;
}

std::shared_ptr<pugi::xml_document> ParseXML(const QByteArray& AData, pugi::xml_encoding AEnc)
{
    auto doc = std::make_shared<pugi::xml_document>();
    // Line breaks inside texts are kept as written (CR LF stays CR LF), so a stored text reads
    // back exactly as it was.
    const pugi::xml_parse_result result
        = doc->load_buffer(AData.constData(), static_cast<size_t>(AData.size()),
                           pugi::parse_default & ~pugi::parse_eol, AEnc);
    if (!result) {
        throw EXMLDocError(QStringLiteral("XML parse error: %1 (offset %2)")
                               .arg(QString::fromLatin1(result.description()))
                               .arg(static_cast<qint64>(result.offset)));
    }
    return doc;
}

QByteArray SaveDocument(const pugi::xml_document& ADoc)
{
    TByteArrayWriter writer;
    ADoc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return writer.FData;
}

// Sets the property on every normal return, to the stored text or to the declared default, so no
// value from before the read survives.
void ReadPlainValue(const TPersistProperty& AProperty, TObject& AObj, const pugi::xml_node& ANode,
                    int32_t AStoredVersion)
{
    const TPersistValueAttribute& attr = AProperty.Attribute;
    const QString name = AProperty.ValueName();
    // A property with MinVersion 2 takes its default from an element of version 1, even if a value
    // of that name is present there.
    if (ANode && AStoredVersion >= attr.MinVersion) {
        // Looks the section up without creating it, so reading leaves the document unchanged.
        const pugi::xml_node section = SectionElement(ANode, attr.Section, false);
        if (section) {
            pugi::xml_node target = section;
            // A section that bears the value's own name is itself the value element, as ToXMLNode
            // writes it. Otherwise the named child is used; a section with no content at all
            // stands in as an empty text, while one with other content but no such child leads to
            // the default.
            if (!attr.IsXMLAttr && !SameName(section, name)) {
                target = section.first_child() ? section.child(U8(name).constData()) : section;
            }
            if (target) {
                const QString text = attr.IsXMLAttr
                    ? FromU8(target.attribute(U8(name).constData()).value())
                    : FromU8(target.text().get());
                // A text that SetValue rejects by an exception is replaced by the default. An
                // exception raised for the default itself reaches the caller.
                try {
                    TObjectPersist::SetValue(AProperty, AObj, text);
                } catch (const std::exception&) {
                    TObjectPersist::SetValue(AProperty, AObj, attr.DefValue);
                }
                return;
            }
        }
    }
    TObjectPersist::SetValue(AProperty, AObj, attr.DefValue);
}

// Looks for the element first in the section under the property's name, then directly under the
// node by the held object's own name. The object is obtained before the search because that second
// name comes from it.
void ReadObjectValue(const TPersistProperty& AProperty, TObject& AObj, const pugi::xml_node& ANode)
{
    TObject* nested = TObjectPersist::ObtainObject(AProperty, AObj);
    const QString name = AProperty.ValueName();
    const QByteArray objectName = U8(TObjectPersist::GetObjectName(nested));
    pugi::xml_node candidate;
    if (ANode) {
        const pugi::xml_node section = SectionElement(ANode, AProperty.Attribute.Section, false);
        if (section && section.first_child() && !name.isEmpty()) {
            candidate = section.child(U8(name).constData());
        }
        if (!candidate && !objectName.isEmpty()) {
            candidate = ANode.child(objectName.constData());
        }
        if (candidate == ANode && !objectName.isEmpty() && ANode.child(objectName.constData())) {
            candidate = ANode.child(objectName.constData());
        }
    }
    if (!nested) {
        return;
    }
    // A string list is stored as one plain text, so it bypasses FromXMLNode. Without an element it
    // keeps its lines.
    if (TStringList* lines = TObjectPersist::AsStringList(nested)) {
        if (candidate) {
            lines->SetText(FromU8(candidate.text().get()));
        }
        return;
    }
    // An empty candidate is passed on too: the nested object's plain properties then get their
    // defaults, and its list items stay as they are.
    TObjectPersist::FromXMLNode(nested, candidate);
}

} // namespace

// Writes the properties in ascending Order, then the list items, and calls itself for nested
// objects. It does not write the version of its own node: the caller must put that on the element,
// as ToXMLDoc does for the root.
void TObjectPersist::ToXMLNode(TObject* AObj, pugi::xml_node ANode)
{
    CheckCanSerialize(AObj);
    if (!AObj) {
        return;
    }
    const int32_t version = GetObjectVersion(AObj);
    if (const TPersistClass* info = AObj->PersistClass()) {
        for (const TPersistProperty* property : info->SortedProperties()) {
            if (SkippedByVersion(*property, version)) {
                continue;
            }
            const QString name = property->ValueName();
            // Creates the section before the value is looked at, so an object property that holds
            // null can leave an empty section element.
            pugi::xml_node section = SectionElement(ANode, property->Attribute.Section, true);
            if (property->IsObject()) {
                TObject* nested = property->GetObject(*AObj);
                if (!nested) {
                    continue;
                }
                pugi::xml_node element = section.append_child(U8(name).constData());
                if (TStringList* lines = AsStringList(nested)) {
                    element.text().set(U8(lines->Text()).constData());
                } else {
                    // FromXMLNode reads this attribute back to decide which of the nested object's
                    // properties the stored form can contain.
                    element.append_attribute(kVersion).set_value(GetObjectVersion(nested));
                    ToXMLNode(nested, element);
                }
            } else if (property->Attribute.IsXMLAttr) {
                SetAttribute(section, name, GetValue(*property, *AObj));
            } else {
                pugi::xml_node target = section;
                // Mirrors ReadPlainValue: the text goes on the section itself when the names
                // match, otherwise into a child, which is reused if an earlier write made it.
                if (!SameName(section, name)) {
                    const QByteArray childName = U8(name);
                    target = section.child(childName.constData());
                    if (!target) {
                        target = section.append_child(childName.constData());
                    }
                }
                target.text().set(U8(GetValue(*property, *AObj)).constData());
            }
        }
    }
    // An object can have both properties and items, so this part is not an alternative to the one
    // above.
    if (TPersistObjectList* list = AObj->AsPersistObjectList()) {
        pugi::xml_node items = ANode.append_child("Items");
        const int32_t count = list->PersistItemCount();
        // Count includes null items, which get no element: three items with one null give Count 3
        // and two elements. FromXMLNode goes by the elements and does not read Count.
        items.append_attribute("Count").set_value(count);
        for (int32_t i = 0; i < count; ++i) {
            TObject* item = list->PersistItem(i);
            if (!item) {
                continue;
            }
            pugi::xml_node element = items.append_child(U8(GetObjectName(item)).constData());
            element.append_attribute(kVersion).set_value(GetObjectVersion(item));
            ToXMLNode(item, element);
        }
    }
}

// A document passed in is kept and gets the object as a further top-level element; the XML
// declaration is added only to one created here.
void TObjectPersist::ToXMLDoc(TObject* AObj, std::shared_ptr<pugi::xml_document>& AXMLDoc)
{
    CheckCanSerialize(AObj);
    if (!AXMLDoc) {
        AXMLDoc = std::make_shared<pugi::xml_document>();
        pugi::xml_node declaration = AXMLDoc->append_child(pugi::node_declaration);
        declaration.append_attribute("version").set_value("1.0");
        declaration.append_attribute("encoding").set_value("UTF-8");
    }
    // FromXMLDoc finds the root by this same name, so an object without one could not be read
    // back.
    const QString name = GetObjectName(AObj);
    Assert(!name.isEmpty(),
           QStringLiteral("Name of Serializable Object can't be an empty string."));
    pugi::xml_node root = AXMLDoc->append_child(U8(name).constData());
    root.append_attribute(kVersion).set_value(GetObjectVersion(AObj));
    ToXMLNode(AObj, root);
}

QString TObjectPersist::ToXMLString(TObject* AObj)
{
    std::shared_ptr<pugi::xml_document> doc;
    ToXMLDoc(AObj, doc);
    return QString::fromUtf8(SaveDocument(*doc));
}

void TObjectPersist::ToXMLFile(TObject* AObj, const QString& AFileName,
                               QFileDevice::Permissions APermissions)
{
    std::shared_ptr<pugi::xml_document> doc;
    ToXMLDoc(AObj, doc);
    // The whole document is built before the file is opened, so a failure while serializing does
    // not touch the disk.
    const QByteArray data = SaveDocument(*doc);
    // The old file stays in place until the new one is complete on disk: a crash or a full disk
    // never costs the user the previous content.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EInOutError(
            QStringLiteral("Cannot create file \"%1\": %2").arg(AFileName, file.errorString()));
    }
    // Comes before the write; set afterwards, the content would sit for a while under the
    // permissions the file was opened with.
    file.setPermissions(APermissions);
    if (file.write(data) != data.size() || !file.flush()) {
        throw EInOutError(
            QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, file.errorString()));
    }
    // Runs when the new content is written but the target still has the old one. An exception from
    // the hook leaves the target as it was, because QSaveFile drops uncommitted data.
    if (BeforeReplaceHook) {
        BeforeReplaceHook(AFileName);
    }
    if (!file.commit()) {
        throw EInOutError(
            QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, file.errorString()));
    }
}

// Accepts an empty node, which counts as version 1 and gives plain properties their defaults.
void TObjectPersist::FromXMLNode(TObject* AObj, pugi::xml_node ANode)
{
    if (!AObj) {
        return;
    }
    CheckCanSerialize(AObj);
    const int32_t stored = StoredVersion(ANode);
    if (const TPersistClass* info = AObj->PersistClass()) {
        for (const TPersistProperty* property : info->SortedProperties()) {
            if (property->IsObject()) {
                ReadObjectValue(*property, *AObj, ANode);
            } else {
                ReadPlainValue(*property, *AObj, ANode, stored);
            }
        }
    }
    TPersistObjectList* list = AObj->AsPersistObjectList();
    if (!list || !ANode) {
        return;
    }
    // Without an "Items" element the list keeps its items.
    const pugi::xml_node items = ANode.child("Items");
    if (!items) {
        return;
    }
    // Items are gathered first and handed over together, so an exception midway leaves the list
    // with its old items. An Items element without children empties the list.
    std::vector<TObjectHolder> read;
    for (pugi::xml_node child = items.first_child(); child; child = child.next_sibling()) {
        // Comments and stray text between the items are not items.
        if (child.type() != pugi::node_element) {
            continue;
        }
        // The list decides the item's class; the element's name is not checked.
        TObjectHolder item = list->PersistNewItem();
        FromXMLNode(item.get(), child);
        read.push_back(std::move(item));
    }
    list->PersistReplaceItems(std::move(read));
}

void TObjectPersist::FromXMLDoc(TObject* AObj, const pugi::xml_document* AXMLDoc)
{
    Assert(AXMLDoc != nullptr);
    CheckCanSerialize(AObj);
    // The match is exact, including case, and a missing root raises before any property is
    // changed.
    const pugi::xml_node root = AXMLDoc->child(U8(GetObjectName(AObj)).constData());
    if (!root) {
        throw EXMLDocError(QStringLiteral("Wrong XML file format. Can't find root node."));
    }
    FromXMLNode(AObj, root);
}

std::shared_ptr<pugi::xml_document> TObjectPersist::ParseXMLDocument(const QByteArray& AData)
{
    return ParseXML(AData, pugi::encoding_auto);
}

void TObjectPersist::FromXMLString(TObject* AObj, const QString& AXMLStr)
{
    CheckCanSerialize(AObj);
    // The text has just been converted to UTF-8, so the encoding is fixed here instead of being
    // detected from the data.
    const std::shared_ptr<pugi::xml_document> doc = ParseXML(U8(AXMLStr), pugi::encoding_utf8);
    FromXMLDoc(AObj, doc.get());
}

// A missing file raises to the caller, but standard exceptions from opening, parsing or reading go
// to VxLogException. A normal return therefore does not prove that the object was filled, and it
// may have been filled in part.
void TObjectPersist::FromXMLFile(TObject* AObj, const QString& AFileName)
{
    CheckCanSerialize(AObj);
    if (!QFile::exists(AFileName)) {
        throw EXMLDocError(QStringLiteral("File format. Can't find root node."));
    }
    try {
        QFile file(AFileName);
        if (!file.open(QIODevice::ReadOnly)) {
            throw EInOutError(
                QStringLiteral("Cannot open file \"%1\": %2").arg(AFileName, file.errorString()));
        }
        const std::shared_ptr<pugi::xml_document> doc
            = ParseXML(file.readAll(), pugi::encoding_auto);
        FromXMLDoc(AObj, doc.get());
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TObjectPersist.FromXMLFile "));
    }
}

} // namespace grabwire
