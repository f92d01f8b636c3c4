/*
 * Tests the steps that turn a password into its stored form, and the service configuration that
 * supplies their key, multiplier, addend and alphabet. A password of at most 255 characters with
 * codes up to 255 is scrambled and then encoded into alphabet symbols; other text gets a form that
 * starts with a marker. Each step is checked against its inverse, then the whole path is.
 * UnprotectPassword reads a form back, while TryUnprotectPassword can also refuse one. The last
 * tests cover overrides of the configuration and the rules for the alphabet.
 */
#include "Classes/ServiceConfig.h"
#include "TestEnvironment.h"
#include "Utils/PasswordProtect.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <ostream>

using namespace grabwire;

namespace {

// Taken from Defaults and not from Read, whose ini file and environment variables could change the
// key and with it the pinned results.
const TProtectionScheme& Scheme()
{
    static const TProtectionScheme scheme = TServiceConfig::Defaults().Protection;
    return scheme;
}

// Texts of every length up to 255 with codes 0 to 255, from a fixed seed.
std::vector<QString> ByteTexts()
{
    QRandomGenerator random(20261214);
    std::vector<QString> texts;
    for (int length = 0; length <= 255; ++length) {
        QString text(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i) {
            text[i] = QChar(static_cast<char16_t>(random.bounded(256)));
        }
        texts.push_back(text);
    }
    QString all(256, Qt::Uninitialized);
    for (int code = 0; code < 256; ++code) {
        all[code] = QChar(static_cast<char16_t>(code));
    }
    // All 256 codes in one text would exceed the length limit of 255, so they are split into codes
    // 0 to 254 and 1 to 255. Together they contain every code for certain, which random texts do
    // not promise.
    texts.push_back(all.left(255));
    texts.push_back(all.right(255));
    return texts;
}

// Sets a variable until the end of the enclosing scope; the destructor removes it, so that later
// tests do not see it. Only the pointer to the name is kept, so the name must outlive the object,
// as a string literal does.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* AName, const QByteArray& AValue)
        : FName(AName)
    {
        qputenv(AName, AValue);
    }
    ~EnvironmentVariable() { qunsetenv(FName); }

private:
    const char* FName;
};

} // namespace

TEST(PasswordProtect, Scramble_Should_FollowTheKeySchedule)
{
    // Key 0xFF00, M 2, A 3: 'A' ^ 0xFF = 0xBE; the key becomes (0xBE + 0xFF00) * 2 + 3 = 0xFF7F.
    EXPECT_EQ(Scramble(QStringLiteral("AB"), 0xFF00, 2, 3), QString::fromUtf16(u"\u00BE\u00BD"));
    // Unscramble has to advance the key with the scrambled code 0xBE, as Scramble did, not with
    // the clear 'A'. The new key 0x1FF7F is cut to 16 bits; its high byte is still 0xFF, so 'B'
    // becomes 0x42 ^ 0xFF = 0xBD.
    EXPECT_EQ(Unscramble(QString::fromUtf16(u"\u00BE\u00BD"), 0xFF00, 2, 3), QStringLiteral("AB"));
    EXPECT_EQ(Scramble(QString(), 0xFF00, 2, 3), QString());
}

TEST(PasswordProtect, UnscrambleOfScramble_Should_ReturnEveryByteText)
{
    for (const QString& text : ByteTexts()) {
        const QString scrambled
            = Scramble(text, Scheme().Key, Scheme().Multiplier, Scheme().Addend);
        // A very short text can come out unchanged by chance, and the empty one has to, so only
        // longer ones must differ.
        if (text.size() > 3) {
            EXPECT_NE(scrambled, text);
        }
        ASSERT_EQ(Unscramble(scrambled, Scheme().Key, Scheme().Multiplier, Scheme().Addend), text)
            << "length " << text.size();
    }
}

TEST(PasswordProtect, Encode_Should_EmitSixBitSymbolsWithoutFiller)
{
    // 'a' is 0x61, in bits 011000 01; the second group is filled up with zeros to 010000, which
    // gives places 24 and 16 of the alphabet, Y and Q. Usual Base64 would add two equals signs.
    // The three bytes of "abc" fill four symbols exactly.
    EXPECT_EQ(Encode(QStringLiteral("a"), Scheme().Alphabet), QStringLiteral("YQ"));
    EXPECT_EQ(Encode(QStringLiteral("abc"), Scheme().Alphabet), QStringLiteral("YWJj"));
    EXPECT_EQ(Encode(QString(), Scheme().Alphabet), QString());
    EXPECT_EQ(Decode(QString(), Scheme().Alphabet), QString());
}

TEST(PasswordProtect, DecodeOfEncode_Should_ReturnEveryByteText)
{
    for (const QString& text : ByteTexts()) {
        const QString encoded = Encode(text, Scheme().Alphabet);
        // Adding 5 rounds up to whole symbols: 1 byte gives 13 / 6 = 2, 2 bytes give 21 / 6 = 3
        // and 3 bytes give 29 / 6 = 4.
        EXPECT_EQ(encoded.size(), (text.size() * 8 + 5) / 6);
        ASSERT_EQ(Decode(encoded, Scheme().Alphabet), text) << "length " << text.size();
    }
}

TEST(PasswordProtect, Decode_Should_StopAtFirstForeignCharacter)
{
    const QString text = Encode(QStringLiteral("abc"), Scheme().Alphabet) + u'*'
        + Encode(QStringLiteral("def"), Scheme().Alphabet);
    EXPECT_EQ(Decode(text, Scheme().Alphabet), QStringLiteral("abc"));
}

struct THexCase {
    const char16_t* Hex;
    const char16_t* Text;
};

class HexDecodeCases : public ::testing::TestWithParam<THexCase> { };

TEST_P(HexDecodeCases, HexDecode_Should_ReadPairsAndNeverFail)
{
    EXPECT_EQ(HexDecode(QString::fromUtf16(GetParam().Hex)), QString::fromUtf16(GetParam().Text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HexDecodeCases,
    ::testing::Values(THexCase{u"616263", u"abc"}, THexCase{u"", u""},
                      // a single last digit is a byte of its own
                      THexCase{u"6162636", u"abc\u0006"},
                      // a damaged file: reading stops at the first pair that is not hex
                      THexCase{u"61zz62", u"a"},
                      // UTF-8, the code page here
                      THexCase{u"D09FD0B0D180D0BED0BBD18C", u"Пароль"},
                      // bytes of another code page are kept as Latin-1
                      THexCase{u"E9", u"\u00E9"}),
    ::grabwire::test::TCaseName());

TEST(PasswordProtect, HexEncode_Should_WriteUpperCaseUtf8Bytes)
{
    EXPECT_EQ(HexEncode(QStringLiteral("abc")), QStringLiteral("616263"));
    EXPECT_EQ(HexEncode(QStringLiteral("Пароль")), QStringLiteral("D09FD0B0D180D0BED0BBD18C"));
    EXPECT_EQ(HexDecode(HexEncode(QStringLiteral("ü\u20AC\U0001F600"))),
              QStringLiteral("ü\u20AC\U0001F600"));
}

TEST(PasswordProtect, ProtectedForm_Should_KeepTheClassicFormWithinTheLimits)
{
    const QString password = QStringLiteral("s3cret pass\u00E9");
    const QString stored = ProtectPassword(password, Scheme());
    EXPECT_EQ(stored,
              Encode(Scramble(password, Scheme().Key, Scheme().Multiplier, Scheme().Addend),
                     Scheme().Alphabet));
    for (const QChar c : stored) {
        EXPECT_TRUE(Scheme().Alphabet.contains(c)) << int(c.unicode());
    }
    EXPECT_EQ(UnprotectPassword(stored, Scheme()), password);
    // Pinned: a change of the scheme's values would make every stored password unreadable.
    EXPECT_EQ(ProtectPassword(QStringLiteral("secret"), Scheme()), QStringLiteral("OCAf82e1"));
}

TEST(PasswordProtect, ProtectedForm_Should_CarryAnyUnicodeTextLosslessly)
{
    // Two things lead to the marked form: codes above 255 in the first two texts, and length in
    // the others, where 256 is the first length over the limit.
    const QString long300 = QString(300, u'x') + QStringLiteral("end");
    for (const QString& password : {QStringLiteral("Пароль"), QStringLiteral("emoji \U0001F600"),
                                    long300, QString(256, u'a')}) {
        const QString stored = ProtectPassword(password, Scheme());
        EXPECT_TRUE(stored.startsWith(QChar(LosslessMarker)));
        EXPECT_FALSE(stored.contains(QStringLiteral("xxxx")));
        EXPECT_EQ(UnprotectPassword(stored, Scheme()), password);
    }
}

TEST(PasswordProtect, TryUnprotect_Should_ReadBackWhatTheSchemeWrote)
{
    for (const QString& password :
         {QString(), QStringLiteral("a"), QStringLiteral("pass word!"), QStringLiteral("Grüße"),
          QStringLiteral("пароль"), QString(300, u'x')}) {
        EXPECT_EQ(TryUnprotectPassword(ProtectPassword(password, Scheme()), Scheme()), password)
            << password.toStdString();
    }
}

TEST(PasswordProtect, TryUnprotect_Should_RefuseFormsTheSchemeCannotHaveWritten)
{
    const QString alphabet = Scheme().Alphabet;
    const QString good = ProtectPassword(QStringLiteral("secret"), Scheme()); // 8 symbols
    // One more symbol after "good" leaves 6 bits over, too few for a byte. alphabet.at(1) stands
    // for 000001, so the two filler bits are not zero. The form with the tab comes from
    // ProtectPassword itself and is refused for its clear text, and the bytes FF and FE cannot
    // occur in UTF-8.
    const struct {
        const char* Name;
        QString Stored;
    } cases[] = {
        {"ForeignCharacter", good.left(4) + u'<' + good.mid(5)},
        {"OneSymbolAfterWholeGroups", good + alphabet.at(0)},
        // 3 symbols carry 2 bytes and 2 filler bits, which Encode leaves zero.
        {"FillerBitsSet", good.left(6) + alphabet.at(1)},
        {"ControlCharacter", ProtectPassword(QStringLiteral("tab\there"), Scheme())},
        {"LosslessNotUtf8",
         QChar(LosslessMarker)
             + Encode(Scramble(QStringLiteral("\xFF\xFE"), Scheme().Key, Scheme().Multiplier,
                               Scheme().Addend),
                      alphabet)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(TryUnprotectPassword(c.Stored, Scheme()).has_value()) << c.Name;
    }
}

TEST(ServiceConfig, Overrides_Should_ComeFromServiceIniThenEnvironment)
{
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("Service.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Service]\nHost=ini.example:8080\nGuest=iniguest\nProtectKey=$1234\n"
               "ProtectAlphabet=too-short\n");
    file.close();

    const TServiceConfig fromIni = TServiceConfig::Read(ini);
    EXPECT_EQ(fromIni.Host, QStringLiteral("ini.example:8080"));
    EXPECT_EQ(fromIni.Guest, QStringLiteral("iniguest"));
    EXPECT_EQ(fromIni.FtpUser, QStringLiteral("anonymous@ini.example:8080"));
    EXPECT_EQ(fromIni.Protection.Key, 0x1234);
    EXPECT_EQ(fromIni.Protection.Alphabet, Scheme().Alphabet); // an invalid alphabet is refused

    // Set only now, so that fromIni is read without them. Overrides work value by value: Guest
    // still comes from the file, and the multiplier, given in neither place, from the defaults.
    const EnvironmentVariable host("GRABWIRE_SERVICE_HOST", "127.0.0.1:9999");
    const EnvironmentVariable key("GRABWIRE_PROTECT_KEY", "77");
    const TServiceConfig fromEnv = TServiceConfig::Read(ini);
    EXPECT_EQ(fromEnv.Host, QStringLiteral("127.0.0.1:9999"));
    EXPECT_EQ(fromEnv.Guest, QStringLiteral("iniguest"));
    EXPECT_EQ(fromEnv.Protection.Key, 77);
    EXPECT_EQ(fromEnv.Protection.Multiplier, Scheme().Multiplier);
}

TEST(ServiceConfig, Alphabet_Should_BeSixtyFourDistinctXmlSafeSymbols)
{
    EXPECT_TRUE(TServiceConfig::ValidAlphabet(Scheme().Alphabet));
    QString withQuote = Scheme().Alphabet;
    withQuote[0] = u'"';
    EXPECT_FALSE(TServiceConfig::ValidAlphabet(withQuote));
    QString repeated = Scheme().Alphabet;
    // Still 64 symbols long, but only 63 differ: one symbol would stand for two six-bit values and
    // could not be decoded.
    repeated[1] = repeated[0];
    EXPECT_FALSE(TServiceConfig::ValidAlphabet(repeated));
}
