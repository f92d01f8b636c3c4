/*
 * Tries a file server's settings by connecting and then changing into the folder, and reports the
 * step that failed instead of raising. Client set-up and the trust questions are left to
 * MakeFileClient and ConnectFileClient.
 */
#include "Logic/ServerCheck.h"

#include "Utils/Exceptions.h"
#include "Utils/WebClient.h"

namespace grabwire {

TServerCheckResult CheckFtpServer(IConfig& AConfig, const TServerCheckFields& AFields)
{
    // A copy without the folder, because ConnectFileClient may write a newly trusted fingerprint
    // into it.
    TFileServerAccess access = AFields;
    TServerCheckResult result;
    try {
        const std::unique_ptr<TFtpClient> client = MakeFileClient(nullptr, AConfig, access);
        try {
            // The check is where the user decides about a certificate, a changed one too.
            ConnectFileClient(*client, access, true);
        } catch (const EServerIdentityError& E) {
            result.Step = TServerCheckStep::IdentityRefused;
            result.Error = IdentityRefusalText(E, AConfig);
        } catch (const std::exception& E) {
            result.Step = TServerCheckStep::ConnectFailed;
            result.Error = ExceptionMessage(E);
        }
        // Taken over before the failure return, so the user's decision survives a log-in that
        // fails afterwards.
        result.TrustedCertificate = access.TrustedCertificate;
        if (result.Step != TServerCheckStep::Success) {
            return result;
        }
        try {
            client->ChangeDir(AFields.Folder);
        } catch (const std::exception& E) {
            result.Step = TServerCheckStep::FolderFailed;
            result.Error = ExceptionMessage(E);
        }
    } catch (const std::exception& E) {
        result.Step = TServerCheckStep::ConnectFailed;
        result.Error = ExceptionMessage(E);
    }
    return result;
}

} // namespace grabwire
