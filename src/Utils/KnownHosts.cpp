#include "Utils/KnownHosts.h"

#include "Utils/Exceptions.h"
#include "Utils/FileUtils.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QMessageAuthenticationCode>

namespace grabwire {

namespace {

constexpr int kDefaultSshPort = 22;
// Host keys are a few hundred bytes; a file this large holds thousands of them.
constexpr qint64 kMaxKnownHostsSize = qint64(4) * 1024 * 1024;

// Whether one host field ("name", "[name]:port", "|1|salt|hash", or a comma list of them)
// names APattern, the plain form of the host looked for.
bool HostFieldMatches(const QByteArray& AField, const QByteArray& APattern)
{
    for (const QByteArray& entry : AField.split(',')) {
        if (entry.startsWith("|1|")) {
            const QList<QByteArray> parts = entry.mid(3).split('|');
            if (parts.size() != 2) {
                continue;
            }
            const QByteArray salt = QByteArray::fromBase64(parts[0]);
            const QByteArray hash = QByteArray::fromBase64(parts[1]);
            if (!salt.isEmpty()
                && QMessageAuthenticationCode::hash(APattern, salt, QCryptographicHash::Sha1)
                    == hash) {
                return true;
            }
        } else if (entry.compare(APattern, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

QString THostKey::Type() const
{
    if (Blob.size() < 4) {
        return {};
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(Blob.constData());
    const quint32 length = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16)
        | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
    if (length == 0 || length > 64 || length > quint32(Blob.size() - 4)) {
        return {};
    }
    return QString::fromLatin1(Blob.mid(4, qsizetype(length)));
}

QString THostKey::Fingerprint() const
{
    return QStringLiteral("SHA256:")
        + QString::fromLatin1(QCryptographicHash::hash(Blob, QCryptographicHash::Sha256)
                                  .toBase64(QByteArray::OmitTrailingEquals));
}

TKnownHosts::TKnownHosts(QString AFileName)
    : FFileName(std::move(AFileName))
{
}

QString TKnownHosts::HostPattern(const QString& AHost, int APort)
{
    const QString host = AHost.toLower();
    return APort == kDefaultSshPort ? host : QStringLiteral("[%1]:%2").arg(host).arg(APort);
}

THostKeyMatch TKnownHosts::Check(const THostKey& AKey) const
{
    if (!QFile::exists(FFileName)) {
        return THostKeyMatch::Unknown;
    }
    const QByteArray pattern = HostPattern(AKey.Host, AKey.Port).toUtf8();
    const QByteArray type = AKey.Type().toLatin1();
    const QByteArray key = AKey.Blob.toBase64();
    bool hostSeen = false;
    for (const QByteArray& rawLine : ReadRegularFile(FFileName, kMaxKnownHostsSize).split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith('@')) {
            continue;
        }
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || !HostFieldMatches(fields[0], pattern)) {
            continue;
        }
        hostSeen = true;
        if (fields[1] == type && fields[2] == key) {
            return THostKeyMatch::Known;
        }
    }
    // Any other key on record for the host means this one is not the server's: a key of
    // another type is no more trusted than a changed key of the same type.
    return hostSeen ? THostKeyMatch::Changed : THostKeyMatch::Unknown;
}

void TKnownHosts::Add(const THostKey& AKey) const
{
    const QString type = AKey.Type();
    if (type.isEmpty()) {
        throw EArgumentException(
            QStringLiteral("The host key of %1 is damaged").arg(HostPattern(AKey.Host, AKey.Port)));
    }
    // The whole file is replaced, never appended to: a line cut short by a crash would read as
    // a changed key of its host.
    QByteArray content;
    if (QFile::exists(FFileName)) {
        content = ReadRegularFile(FFileName, kMaxKnownHostsSize);
        if (!content.isEmpty() && !content.endsWith('\n')) {
            content += '\n';
        }
    }
    content += HostPattern(AKey.Host, AKey.Port).toUtf8() + ' ' + type.toLatin1() + ' '
        + AKey.Blob.toBase64() + '\n';
    WriteFileAtomic(FFileName, content);
}

} // namespace grabwire
