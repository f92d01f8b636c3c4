#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace grabwire {

// The values of the password scheme, fixed for an installation (see TServiceConfig).
struct TProtectionScheme {
    uint16_t Key = 0;
    uint16_t Multiplier = 0;
    uint16_t Addend = 0;
    // 64 distinct symbols, each allowed in an XML attribute; symbol n stands for the 6 bits n.
    QString Alphabet;
};

// The keyed byte scrambler: over the first (length mod 256) characters, each code (mod 256) is
// combined with the key's high byte, and the key moves on with the scrambled code.
QString Scramble(const QString& AText, uint16_t AKey, uint16_t AMultiplier, uint16_t AAddend);
QString Unscramble(const QString& AText, uint16_t AKey, uint16_t AMultiplier, uint16_t AAddend);

// The 6-bit text form of a text of codes 0 to 255, without filler symbols.
QString Encode(const QString& AText, const QString& AAlphabet);
// Stops silently at the first character outside the alphabet; leftover bits are dropped.
QString Decode(const QString& AText, const QString& AAlphabet);

// The text's UTF-8 bytes, two upper-case hexadecimal digits each.
QString HexEncode(const QString& AText);
// Two digits per byte (a single last digit is a byte of its own); stops at the first pair that
// is not hexadecimal. Bytes that are not UTF-8 (files of the old program) are read as Latin-1.
QString HexDecode(const QString& AText);

// The stored form of a password: Encode(Scramble(P)). A password beyond 255 characters or with a
// character above code 255 cannot pass that form unchanged; it is stored as LosslessMarker
// followed by the encoded, scrambled UTF-8 bytes instead.
inline constexpr char16_t LosslessMarker = u'~';
QString ProtectPassword(const QString& APassword, const TProtectionScheme& AScheme);
QString UnprotectPassword(const QString& AProtected, const TProtectionScheme& AScheme);
// Reads a stored form back only when AScheme can have written it: empty when it holds a
// character outside the alphabet, has a length or filler bits that encoding never gives, or reads
// back as a text no typed password holds (control characters, bytes that are not UTF-8). Stored
// forms written with other protection values fail here, with few exceptions among short ones.
std::optional<QString> TryUnprotectPassword(const QString& AProtected,
                                            const TProtectionScheme& AScheme);

} // namespace grabwire
