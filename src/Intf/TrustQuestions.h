#pragma once

#include "Intf/Base.h"

#include <QString>

namespace grabwire {

// The questions about a server's identity that only the user can answer; asked on the main
// thread, each answer true to trust.
class ITrustQuestions : public virtual IInterface {
public:
    // An SSH server shows a host key never seen for its address: accept it from now on?
    virtual bool AcceptHostKey(const QString& AServerName, const QString& AHost,
                               const QString& AKeyType, const QString& AFingerprint)
        = 0;
    // A TLS server shows a certificate the system does not trust (AProblem says why): trust
    // exactly this certificate for the server from now on?
    virtual bool TrustCertificate(const QString& AServerName, const QString& AHost,
                                  const QString& AProblem, const QString& ASubject,
                                  const QString& AIssuer, const QString& AFingerprint)
        = 0;
};

} // namespace grabwire
