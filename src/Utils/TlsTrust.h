#pragma once

#include <QString>

namespace grabwire {

// What a TLS handshake showed of the server's own certificate.
struct TServerCertificate {
    // SHA-256 of the certificate, as upper-case hexadecimal pairs joined by colons.
    QString Fingerprint;
    QString Subject;
    QString Issuer;
    // Why the system's certificate store does not trust it; empty when it does.
    QString Problem;
};

// The trust decision of the TLS connections of one libcurl handle (OpenSSL builds). Without a
// pin the system's certificate store and the host name decide, as libcurl checks them; with a
// pin (the fingerprint of a certificate the user chose to trust for this server) the server's
// certificate must be exactly that one, and nothing else is asked of it. Either way the
// certificate seen is kept, so a refusal can tell the user what was shown.
class TTlsTrust {
public:
    QString Pin;

    // Sets the handle's TLS checks for the next request and forgets what was seen before.
    void Apply(void* ACurlHandle);
    // The server certificate of the last handshake; an empty fingerprint when none was seen.
    const TServerCertificate& Seen() const { return FSeen; }
    // The last handshake was refused because the certificate was not the pinned one.
    bool PinMismatch() const { return FPinMismatch; }

    // AFingerprint in the form of TServerCertificate::Fingerprint; empty for text that is no
    // SHA-256 fingerprint (hexadecimal digits, with or without separators).
    static QString NormalizeFingerprint(const QString& AFingerprint);

private:
    friend struct TTlsCallbacks;
    TServerCertificate FSeen;
    bool FPinMismatch = false;
};

} // namespace grabwire
