#include "Utils/ObjectPersistTypes.h"

#include "Intf/Base.h"
#include "Utils/AsciiText.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace grabwire {

QString WithoutQualifiers(const QString& AName)
{
    // Every "(anonymous namespace)::" and every name followed by "::", found from left to right
    // in the text as given (what one removal joins is not looked at again).
    const QString anonymous = QStringLiteral("(anonymous namespace)::");
    const QStringView name(AName);
    QString result;
    result.reserve(AName.size());
    qsizetype copied = 0;
    qsizetype at = 0;
    while (at < name.size()) {
        qsizetype length = 0;
        if (name.mid(at).startsWith(anonymous)) {
            length = anonymous.size();
        } else if (IsAsciiLetter(name[at]) || name[at] == u'_') {
            qsizetype end = at + 1;
            while (end < name.size() && IsAsciiWordChar(name[end])) {
                ++end;
            }
            if (name.mid(end).startsWith(QLatin1String("::"))) {
                length = end + 2 - at;
            }
        }
        if (length == 0) {
            ++at;
            continue;
        }
        result += name.mid(copied, at - copied);
        at += length;
        copied = at;
    }
    result += name.mid(copied);
    return result;
}

QString TObject::ClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    // Namespaces are ours, not part of the names the messages have always shown.
    return WithoutQualifiers(name);
}

TPersistObjectAttribute::TPersistObjectAttribute(int32_t AVersion, const QString& AName)
    : Version(AVersion)
    , Name(AName.trimmed())
{
    Assert(!Name.isEmpty(),
           QStringLiteral("Name of Serializable Object can't be an empty string."));
}

TPersistValueAttribute::TPersistValueAttribute(int32_t AMinVersion, int32_t AMaxVersion,
                                               int32_t AOrder, const QString& ASection,
                                               const QString& AName, QString ADefValue,
                                               bool AIsXMLAttr)
    : Section(ASection.trimmed())
    , Name(AName.trimmed())
    , DefValue(std::move(ADefValue))
    , MinVersion(AMinVersion)
    , MaxVersion(AMaxVersion)
    , Order(AOrder)
    , IsXMLAttr(AIsXMLAttr)
{
}

TPersistValueAttribute::TPersistValueAttribute(int32_t AOrder, const QString& ANode,
                                               const QString& AName, QString ADefValue,
                                               bool AIsXMLAttr)
    : TPersistValueAttribute(1, 0, AOrder, ANode, AName, std::move(ADefValue), AIsXMLAttr)
{
}

TPersistValueAttribute::TPersistValueAttribute(const QString& ANode, const QString& AName,
                                               QString ADefValue, bool AIsXMLAttr)
    : TPersistValueAttribute(1, 0, 0, ANode, AName, std::move(ADefValue), AIsXMLAttr)
{
}

TPersistValueAttribute::TPersistValueAttribute(QString ADefValue, bool AIsXMLAttr)
    : TPersistValueAttribute(1, 0, 0, QString(), QString(), std::move(ADefValue), AIsXMLAttr)
{
}

TPersistClass::TPersistClass(const TPersistClass* AParent,
                             std::optional<TPersistObjectAttribute> AObject,
                             std::vector<TPersistProperty> AProperties)
    : FParent(AParent)
    , FObject(std::move(AObject))
    , FProperties(std::move(AProperties))
{
    FSorted = DeclaredProperties();
    std::stable_sort(FSorted.begin(), FSorted.end(), TOrderComparer());
}

const TPersistObjectAttribute* TPersistClass::ObjectAttribute() const
{
    for (const TPersistClass* info = this; info; info = info->FParent) {
        if (info->FObject) {
            return &*info->FObject;
        }
    }
    return nullptr;
}

TPersistPropertyList TPersistClass::DeclaredProperties() const
{
    TPersistPropertyList result;
    for (const TPersistClass* info = this; info; info = info->FParent) {
        for (const TPersistProperty& property : info->FProperties) {
            result.push_back(&property);
        }
    }
    return result;
}

TPersistProperty PersistUnsupported(const QString& AName, TTypeKind AKind,
                                    TPersistValueAttribute AAttribute)
{
    TPersistProperty property;
    property.Name = AName;
    property.Kind = AKind;
    property.Attribute = std::move(AAttribute);
    property.Get = [](const TObject&) { return TPersistValue(int64_t(0)); };
    property.Set = [](TObject&, const TPersistValue&) {};
    return property;
}

} // namespace grabwire
