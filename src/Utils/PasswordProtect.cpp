/*
 * Turns passwords into a storable text and back, and converts text to and from hexadecimal digits.
 * Protecting scrambles the codes with a running 16-bit key, then spells them in a 64-symbol
 * alphabet; unprotecting undoes the two steps in reverse order and needs the same scheme values. A
 * leading marker tells the form that holds UTF-8 bytes from the plain one.
 */
#include "Utils/PasswordProtect.h"

#include <QStringDecoder>

#include <algorithm>

namespace grabwire {

namespace {

uint16_t NextKey(uint32_t ACode, uint16_t AKey, uint16_t AMultiplier, uint16_t AAddend)
{
    // Only the low 16 bits count, so a wrap of the 32-bit product changes nothing.
    return static_cast<uint16_t>(((ACode + AKey) * uint32_t(AMultiplier) + AAddend) & 0xFFFFu);
}

// The scrambler over the first ACount characters of a text of codes 0 to 255.
QString ScrambleCount(const QString& AText, qsizetype ACount, uint16_t AKey, uint16_t AMultiplier,
                      uint16_t AAddend, bool AUnscramble)
{
    QString result = AText;
    uint16_t key = AKey;
    for (qsizetype i = 0; i < ACount; ++i) {
        const uint32_t input = AText[i].unicode();
        // With key 0x1234 the code 0x41 becomes 0x41 ^ 0x12 = 0x53, and the same XOR turns 0x53
        // back into 0x41.
        const uint32_t output = (input % 256u) ^ (key >> 8);
        result[i] = QChar(static_cast<char16_t>(output));
        // Both directions must feed the scrambled code into the next key: the output when
        // scrambling, the input when unscrambling. Otherwise their keys would differ from the
        // second character on.
        key = NextKey(AUnscramble ? input : output, key, AMultiplier, AAddend);
    }
    return result;
}

// Whether AText is a text that Encode gives: alphabet symbols only, never one symbol alone after
// whole groups of four (8 bits need two), and the filler bits of the last symbol zero.
bool IsEncoded(const QString& AText, const QString& AAlphabet)
{
    if (AText.size() % 4 == 1) {
        return false;
    }
    for (const QChar c : AText) {
        if (!AAlphabet.contains(c)) {
            return false;
        }
    }
    // Two symbols carry 12 bits, 8 of text and 4 filler; three carry 18, 16 of text and 2 filler.
    // A full group has no filler, so its mask is 0.
    const int fillerBits = AText.size() % 4 == 2 ? 4 : AText.size() % 4 == 3 ? 2 : 0;
    return AText.isEmpty() || (AAlphabet.indexOf(AText.back()) & ((1 << fillerBits) - 1)) == 0;
}

// No typed password holds control characters (C0, DEL or C1).
bool IsTypedText(const QString& AText)
{
    return std::none_of(AText.begin(), AText.end(), [](QChar c) {
        const char16_t code = c.unicode();
        return code < 0x20 || (code >= 0x7F && code < 0xA0);
    });
}

} // namespace

QString Scramble(const QString& AText, uint16_t AKey, uint16_t AMultiplier, uint16_t AAddend)
{
    return ScrambleCount(AText, AText.size() % 256, AKey, AMultiplier, AAddend, false);
}

QString Unscramble(const QString& AText, uint16_t AKey, uint16_t AMultiplier, uint16_t AAddend)
{
    return ScrambleCount(AText, AText.size() % 256, AKey, AMultiplier, AAddend, true);
}

QString Encode(const QString& AText, const QString& AAlphabet)
{
    QString result;
    result.reserve(AText.size() * 4 / 3 + 2);
    uint32_t accumulator = 0;
    int bits = 0;
    for (const QChar c : AText) {
        accumulator = (accumulator << 8) | (c.unicode() & 0xFFu);
        bits += 8;
        // At most 4 bits are left over from earlier characters, so one or two symbols come out
        // here. A first code 0x53 gives symbol 20 (010100) and leaves the bits 11.
        while (bits > 5) {
            bits -= 6;
            result += AAlphabet.at(accumulator >> bits);
            accumulator &= (1u << bits) - 1u;
        }
    }
    // The leftover bits go to the top of a last symbol, with zeros below: 11 becomes 110000,
    // symbol 48. IsEncoded relies on those zeros.
    if (bits > 0) {
        result += AAlphabet.at(accumulator << (6 - bits));
    }
    return result;
}

QString Decode(const QString& AText, const QString& AAlphabet)
{
    QString result;
    result.reserve(AText.size() * 3 / 4 + 1);
    uint32_t accumulator = 0;
    int bits = 0;
    for (const QChar c : AText) {
        const qsizetype symbol = AAlphabet.indexOf(c);
        if (symbol < 0) {
            break;
        }
        accumulator = (accumulator << 6) | static_cast<uint32_t>(symbol);
        bits += 6;
        // Symbols 20 and 48 make 010100110000: the upper 8 bits give 0x53, the lower 4 stay.
        // Clearing the used bits keeps the next code within 255.
        if (bits >= 8) {
            bits -= 8;
            result += QChar(static_cast<char16_t>(accumulator >> bits));
            accumulator &= (1u << bits) - 1u;
        }
    }
    return result;
}

QString HexEncode(const QString& AText)
{
    return QString::fromLatin1(AText.toUtf8().toHex().toUpper());
}

QString HexDecode(const QString& AText)
{
    QByteArray bytes;
    bytes.reserve(AText.size() / 2 + 1);
    for (qsizetype i = 0; i < AText.size(); i += 2) {
        bool ok = false;
        const uint value = AText.mid(i, 2).toUInt(&ok, 16);
        if (!ok) {
            break; // only a damaged or edited file holds such text
        }
        bytes.append(static_cast<char>(value));
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // later call. The error flag must be read after the conversion to QString, which does the
    // decoding.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QString ProtectPassword(const QString& APassword, const TProtectionScheme& AScheme)
{
    const bool withinLimits = APassword.size() <= 255
        && std::all_of(APassword.begin(), APassword.end(),
                       [](QChar c) { return c.unicode() < 256; });
    if (withinLimits) {
        return Encode(Scramble(APassword, AScheme.Key, AScheme.Multiplier, AScheme.Addend),
                      AScheme.Alphabet);
    }
    // Each UTF-8 byte becomes one character of code 0 to 255, as Encode needs. The euro sign has 3
    // bytes, so 4 symbols follow the marker.
    const QString bytes = QString::fromLatin1(APassword.toUtf8());
    return QChar(LosslessMarker)
        + Encode(ScrambleCount(bytes, bytes.size(), AScheme.Key, AScheme.Multiplier, AScheme.Addend,
                               false),
                 AScheme.Alphabet);
}

QString UnprotectPassword(const QString& AProtected, const TProtectionScheme& AScheme)
{
    if (AProtected.startsWith(QChar(LosslessMarker))) {
        const QString bytes = Decode(AProtected.mid(1), AScheme.Alphabet);
        return QString::fromUtf8(ScrambleCount(bytes, bytes.size(), AScheme.Key, AScheme.Multiplier,
                                               AScheme.Addend, true)
                                     .toLatin1());
    }
    return Unscramble(Decode(AProtected, AScheme.Alphabet), AScheme.Key, AScheme.Multiplier,
                      AScheme.Addend);
}

// An empty stored form, or the marker alone, gives an empty password and not nullopt, so callers
// must test the optional itself.
std::optional<QString> TryUnprotectPassword(const QString& AProtected,
                                            const TProtectionScheme& AScheme)
{
    const bool lossless = AProtected.startsWith(QChar(LosslessMarker));
    if (!IsEncoded(lossless ? AProtected.mid(1) : AProtected, AScheme.Alphabet)) {
        return std::nullopt;
    }
    QString password;
    if (lossless) {
        // Decoded here because the fromUtf8 in UnprotectPassword replaces bad bytes without
        // reporting them.
        const QString bytes = Decode(AProtected.mid(1), AScheme.Alphabet);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        password = utf8(ScrambleCount(bytes, bytes.size(), AScheme.Key, AScheme.Multiplier,
                                      AScheme.Addend, true)
                            .toLatin1());
        if (utf8.hasError()) {
            return std::nullopt;
        }
    } else {
        password = UnprotectPassword(AProtected, AScheme);
    }
    if (!IsTypedText(password)) {
        return std::nullopt;
    }
    return password;
}

} // namespace grabwire
