#pragma once

#include <QByteArray>
#include <QString>

namespace grabwire {

// A host key an SSH server showed: where (host and port) and the key itself, in the SSH wire
// form (a length-prefixed type name followed by the key's own fields).
struct THostKey {
    QString Host;
    int Port = 22;
    QByteArray Blob;

    // The type name the blob begins with ("ssh-ed25519"); empty when the blob is damaged.
    QString Type() const;
    // "SHA256:" and the unpadded Base64 of the blob's SHA-256, as OpenSSH shows fingerprints.
    QString Fingerprint() const;
};

enum class THostKeyMatch {
    Known, // the file holds this key for the host
    Unknown, // the file holds no key for the host
    Changed // the file holds other keys for the host, not this one
};

// The user's accepted host keys in a file of OpenSSH's known_hosts form: one key a line,
// "host keytype base64", the host written "[host]:port" for a port other than 22. Lines of
// hashed host names ("|1|salt|hash") and comma-separated host lists are understood too; "@"
// markers and unreadable lines are skipped.
class TKnownHosts {
public:
    explicit TKnownHosts(QString AFileName);

    const QString& FileName() const { return FFileName; }
    // A missing file knows no host; one that cannot be read raises EInOutError.
    THostKeyMatch Check(const THostKey& AKey) const;
    // Adds the key as a new line (the file is made, for its owner alone, when missing);
    // raises EInOutError when it cannot be written.
    void Add(const THostKey& AKey) const;

    // The host field of a line for AHost and APort: "host" or "[host]:port".
    static QString HostPattern(const QString& AHost, int APort);

private:
    QString FFileName;
};

} // namespace grabwire
