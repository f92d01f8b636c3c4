#pragma once

#include "Classes/Base.h"
#include "Intf/TrustQuestions.h"

namespace grabwire {

// Puts the identity questions of a server to the user in a modal question window over the
// active window, with the fingerprint to compare.
class TTrustQuestions final : public TInterfacedObjectADC, public ITrustQuestions {
public:
    bool AcceptHostKey(const QString& AServerName, const QString& AHost, const QString& AKeyType,
                       const QString& AFingerprint) override;
    bool TrustCertificate(const QString& AServerName, const QString& AHost, const QString& AProblem,
                          const QString& ASubject, const QString& AIssuer,
                          const QString& AFingerprint) override;
};

} // namespace grabwire
