// The binary stream encoding of the serializer: little-endian integers, texts as a 32-bit count
// of UTF-16 code units followed by the units.

#include "Intf/Base.h"
#include "Utils/ObjectPersist.h"
#include "Utils/StringList.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace grabwire {

namespace {

// A short write counts as a failure, since a reader could not find its place in the rest of the
// stream.
void WriteBytes(QIODevice& AStream, const void* AData, qint64 ASize)
{
    if (ASize > 0 && AStream.write(static_cast<const char*>(AData), ASize) != ASize) {
        throw EInOutError(QStringLiteral("Stream write error"));
    }
}

void ReadBytes(QIODevice& AStream, void* AData, qint64 ASize)
{
    if (ASize > 0 && AStream.read(static_cast<char*>(AData), ASize) != ASize) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
}

// Stores the lowest ASize bytes, so ASize has to be 1 to 8 and the value has to fit: 300 in one
// byte is stored as 2C and read back as 44.
void WriteInt(QIODevice& AStream, int64_t AValue, int32_t ASize)
{
    unsigned char bytes[8];
    qToLittleEndian<quint64>(static_cast<quint64>(AValue), bytes);
    WriteBytes(AStream, bytes, ASize);
}

int64_t ReadInt(QIODevice& AStream, int32_t ASize)
{
    // Zeroed because a narrow read fills only the first ASize bytes, while all eight are
    // converted.
    unsigned char bytes[8] = {};
    ReadBytes(AStream, bytes, ASize);
    const auto raw = qFromLittleEndian<quint64>(bytes);
    // Sign-extend narrower values (a Boolean or an enumeration is one byte).
    const int shift = 64 - 8 * ASize;
    // Moves the value's top bit to bit 63 and shifts back arithmetically. For the single byte FF
    // the shift is 56 and the result is -1.
    return shift > 0 ? static_cast<int64_t>(raw << shift) >> shift : static_cast<int64_t>(raw);
}

// "Ab" becomes 02 00 00 00 41 00 62 00. The count is in code units, so a character outside the
// basic plane counts as two.
void WriteText(QIODevice& AStream, const QString& AText)
{
    WriteInt(AStream, AText.size(), 4);
    QByteArray units(AText.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < AText.size(); ++i) {
        qToLittleEndian<quint16>(AText[i].unicode(), units.data() + 2 * i);
    }
    WriteBytes(AStream, units.constData(), units.size());
}

QString ReadText(QIODevice& AStream)
{
    const int64_t count = ReadInt(AStream, 4);
    // The upper limit keeps the byte count, twice this number, within 32 bits. A negative count
    // comes from a stream that does not hold a text at this position.
    if (count < 0 || count > (std::numeric_limits<int32_t>::max() / 2)) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    const QByteArray units = AStream.read(count * 2);
    if (units.size() != count * 2) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        text[i] = QChar(qFromLittleEndian<quint16>(units.constData() + 2 * i));
    }
    return text;
}

// These are the kinds whose getter yields int64_t and that take ValueSize bytes in the stream.
bool IsIntegral(TTypeKind AKind)
{
    return AKind == tkInteger || AKind == tkEnumeration || AKind == tkInt64;
}

bool IsText(TTypeKind AKind)
{
    return AKind == tkString || AKind == tkLString || AKind == tkWString || AKind == tkUString;
}

} // namespace

// Writes a 4-byte version and then the bare values in sorted order, with no names or type marks.
// The layout is therefore fixed by the declaration table: changing a property's order, kind or
// ValueSize changes what existing streams mean. Each nested object starts with its own version. A
// null object writes nothing.
void TObjectPersist::ToStream(TObject* AObj, QIODevice& AStream)
{
    CheckCanSerialize(AObj);
    if (!AObj) {
        return;
    }
    const int32_t version = GetObjectVersion(AObj);
    WriteInt(AStream, version, 4);
    // A string list has no declared properties: its lines travel as one text.
    if (TStringList* lines = AsStringList(AObj)) {
        WriteText(AStream, lines->Text());
        return;
    }
    const TPersistClass* info = AObj->PersistClass();
    if (!info) {
        return;
    }
    for (const TPersistProperty* property : info->SortedProperties()) {
        // FromStream makes the same test against the same class version, so both sides leave out
        // the same properties.
        if (SkippedByVersion(*property, version)) {
            continue;
        }
        if (property->IsObject()) {
            if (TObject* nested = property->GetObject(*AObj)) {
                ToStream(nested, AStream);
            }
        } else if (IsIntegral(property->Kind)) {
            WriteInt(AStream, std::get<int64_t>(property->Get(*AObj)), property->ValueSize);
        } else if (property->Kind == tkFloat) {
            const double value = std::get<double>(property->Get(*AObj));
            quint64 bits = 0;
            // Copies the bit pattern, so the double is stored exactly: 1.0 is written as 00 00 00
            // 00 00 00 F0 3F.
            std::memcpy(&bits, &value, sizeof bits);
            WriteInt(AStream, static_cast<int64_t>(bits), 8);
        } else if (IsText(property->Kind)) {
            WriteText(AStream, std::get<QString>(property->Get(*AObj)));
        }
    }
}

// Has to consume exactly what ToStream wrote, in the same order. A stream that ends early raises
// EReadError, and the properties read before that point keep their new values.
void TObjectPersist::FromStream(TObject* AObj, QIODevice& AStream)
{
    CheckCanSerialize(AObj);
    if (!AObj) {
        return;
    }
    ReadInt(AStream, 4); // the stored version is read past, as it always has been
    if (TStringList* lines = AsStringList(AObj)) {
        lines->SetText(ReadText(AStream));
        return;
    }
    const TPersistClass* info = AObj->PersistClass();
    if (!info) {
        return;
    }
    // This is the version the class declares now, not the one read from the stream, and it decides
    // which properties are expected below.
    const int32_t version = GetObjectVersion(AObj);
    for (const TPersistProperty* property : info->SortedProperties()) {
        if (SkippedByVersion(*property, version)) {
            continue;
        }
        if (version < property->Attribute.MinVersion) {
            if (!property->IsObject()) {
                SetValue(*property, *AObj, property->Attribute.DefValue);
            }
            continue;
        }
        if (property->IsObject()) {
            if (TObject* nested = ObtainObject(*property, *AObj)) {
                FromStream(nested, AStream);
            }
        } else if (IsIntegral(property->Kind)) {
            // The value is read even when there is no setter, because the next property begins
            // right after it. Floats and texts below follow the same rule.
            const int64_t value = ReadInt(AStream, property->ValueSize);
            if (property->Set) {
                property->Set(*AObj, value);
            }
        } else if (property->Kind == tkFloat) {
            const auto bits = static_cast<quint64>(ReadInt(AStream, 8));
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            if (property->Set) {
                property->Set(*AObj, value);
            }
        } else if (IsText(property->Kind)) {
            const QString text = ReadText(AStream);
            if (property->Set) {
                property->Set(*AObj, text);
            }
        }
    }
}

} // namespace grabwire
