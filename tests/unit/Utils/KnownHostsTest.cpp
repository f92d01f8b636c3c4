/*
 * Checks TKnownHosts against real files in a temporary folder: keys it adds must come out in
 * OpenSSH's text form, and lines written by OpenSSH must be understood. Blob and Key build the
 * host keys that go into Add and Check, and the fixture supplies the file. Two further tests cover
 * the type and fingerprint of a THostKey and the spelling of TLS certificate fingerprints.
 */
#include "TestEnvironment.h"
#include "Utils/KnownHosts.h"
#include "Utils/TlsTrust.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

using namespace grabwire;

namespace {

// An SSH wire-form key blob: the type name, then a body.
QByteArray Blob(const QByteArray& AType, const QByteArray& ABody)
{
    QByteArray blob;
    // Each part follows its length in four bytes, highest first: "one" becomes 00 00 00 03 and
    // then the three letters.
    for (const QByteArray& part : {AType, ABody}) {
        const auto n = quint32(part.size());
        blob += char(n >> 24);
        blob += char(n >> 16);
        blob += char(n >> 8);
        blob += char(n);
        blob += part;
    }
    return blob;
}

THostKey Key(const QString& AHost, int APort, const QByteArray& ABody,
             const QByteArray& AType = "ssh-ed25519")
{
    return THostKey{AHost, APort, Blob(AType, ABody)};
}

class KnownHostsTest : public ::testing::Test {
protected:
    // Nothing creates the file up front, so a test that does not call Write starts without one.
    QString File() const { return FDir.filePath(QStringLiteral("known_hosts")); }
    void Write(const QByteArray& AContent) const
    {
        // The file closes as this goes out of scope, so the content is on disk before a test reads
        // it.
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
    }
    QTemporaryDir FDir;
};

TEST_F(KnownHostsTest, AddedKeys_Should_BeKnown_InOpenSshForm_PerHostAndPort)
{
    const TKnownHosts known(File());
    // A missing file means that no host is known yet; it is not an error.
    EXPECT_EQ(known.Check(Key(QStringLiteral("h.example"), 22, "one")), THostKeyMatch::Unknown);
    known.Add(Key(QStringLiteral("h.example"), 22, "one"));
    known.Add(Key(QStringLiteral("127.0.0.1"), 2222, "two"));
    // Port 22 leaves the bare host name; another port puts the name in brackets with the port
    // behind it.
    EXPECT_EQ(test::ReadAll(File()),
              "h.example ssh-ed25519 " + Blob("ssh-ed25519", "one").toBase64() + "\n"
                  + "[127.0.0.1]:2222 ssh-ed25519 " + Blob("ssh-ed25519", "two").toBase64() + "\n");
    // The mask keeps the read bits of group and others, and the empty set says that neither is
    // granted.
    EXPECT_EQ(QFile::permissions(File()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // Changed means that the host and port are listed, but not with this key; Unknown means that
    // nothing is listed for that pair. Host names match regardless of case.
    const struct {
        const char* Name;
        THostKey Key;
        THostKeyMatch Match;
    } cases[] = {
        {"the same key", Key(QStringLiteral("H.EXAMPLE"), 22, "one"), THostKeyMatch::Known},
        {"another key", Key(QStringLiteral("h.example"), 22, "changed"), THostKeyMatch::Changed},
        {"a key of another type", Key(QStringLiteral("h.example"), 22, "one", "ssh-rsa"),
         THostKeyMatch::Changed},
        {"another port", Key(QStringLiteral("h.example"), 2200, "one"), THostKeyMatch::Unknown},
        {"the port's key", Key(QStringLiteral("127.0.0.1"), 2222, "two"), THostKeyMatch::Known},
        {"port 22 of that address", Key(QStringLiteral("127.0.0.1"), 22, "two"),
         THostKeyMatch::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(known.Check(c.Key), c.Match) << c.Name;
    }
}

TEST_F(KnownHostsTest, LinesOfOpenSsh_Should_BeRead_HashedNamesListsAndMarkersToo)
{
    const QByteArray salt = "0123456789abcdefghij";
    // A hashed name is the HMAC-SHA1 of the host text with the salt as key. For a port other than
    // 22 the bracketed form is what gets hashed.
    const QByteArray hash
        = QMessageAuthenticationCode::hash("[s.example]:2022", salt, QCryptographicHash::Sha1);
    Write("# a comment\n\n"
          "@revoked r.example ssh-ed25519 "
          + Blob("ssh-ed25519", "revoked").toBase64()
          + "\n"
            "a.example,b.example ssh-ed25519 "
          + Blob("ssh-ed25519", "ab").toBase64() + " user@host\n" + "|1|" + salt.toBase64() + "|"
          + hash.toBase64() + " ssh-ed25519 " + Blob("ssh-ed25519", "hashed").toBase64()
          + "\nbroken-line\n");
    const TKnownHosts known(File());
    EXPECT_EQ(known.Check(Key(QStringLiteral("b.example"), 22, "ab")), THostKeyMatch::Known);
    EXPECT_EQ(known.Check(Key(QStringLiteral("s.example"), 2022, "hashed")), THostKeyMatch::Known);
    EXPECT_EQ(known.Check(Key(QStringLiteral("s.example"), 2022, "other")), THostKeyMatch::Changed);
    // The marked line does not count as an entry for its host, so even the key it holds is not
    // reported as Known.
    EXPECT_EQ(known.Check(Key(QStringLiteral("r.example"), 22, "revoked")), THostKeyMatch::Unknown);
    // An added key keeps every line there was.
    known.Add(Key(QStringLiteral("n.example"), 22, "new"));
    EXPECT_TRUE(test::ReadAll(File()).startsWith("# a comment\n\n@revoked"));
    EXPECT_EQ(known.Check(Key(QStringLiteral("n.example"), 22, "new")), THostKeyMatch::Known);
}

TEST(HostKeyTest, TypeAndFingerprint_Should_ReadAsOpenSshShowsThem)
{
    const THostKey key = Key(QStringLiteral("h"), 22, "body");
    EXPECT_EQ(key.Type(), QStringLiteral("ssh-ed25519"));
    // The digest covers the whole blob, length fields and type name included, and its Base64 form
    // drops the trailing equals signs.
    EXPECT_EQ(
        key.Fingerprint(),
        QStringLiteral("SHA256:")
            + QString::fromLatin1(QCryptographicHash::hash(key.Blob, QCryptographicHash::Sha256)
                                      .toBase64(QByteArray::OmitTrailingEquals)));
    // The length field announces 4294967295 bytes and nothing follows, so the type has to be empty
    // instead of read past the end.
    EXPECT_TRUE(
        (THostKey{QStringLiteral("h"), 22, QByteArray("\xff\xff\xff\xff", 4)}).Type().isEmpty());
    const TKnownHosts known(QStringLiteral("/nonexistent/known_hosts"));
    EXPECT_THROW(known.Add(THostKey{QStringLiteral("h"), 22, QByteArray("x")}), std::exception);
}

TEST(TlsTrustTest, NormalizeFingerprint_Should_TakeSha256InAnyUsualSpelling)
{
    const QString canonical = QStringLiteral(
        "C3:47:C7:AC:C7:2A:F9:6B:6E:A3:40:B1:DF:C1:C5:F4:F4:4B:87:51:AA:B3:3D:B3:A5:C9:A7:A9:DD:"
        "02:44:79");
    QString bare = canonical;
    bare.remove(u':');
    EXPECT_EQ(TTlsTrust::NormalizeFingerprint(canonical), canonical);
    EXPECT_EQ(TTlsTrust::NormalizeFingerprint(bare.toLower()), canonical);
    // In turn: empty, too short, one byte too long, a digit that is not hexadecimal, and a wrong
    // separator. The copies are needed because replace changes the string in place.
    for (const QString& bad :
         {QString(), QStringLiteral("C3:47"), bare + QStringLiteral("00"),
          QString(bare).replace(0, 1, u'G'), QString(canonical).replace(2, 1, u'/')}) {
        EXPECT_TRUE(TTlsTrust::NormalizeFingerprint(bad).isEmpty()) << bad.toStdString();
    }
}

} // namespace
