#include "Logic/ServerCheck.h"

#include "Logic/WebOperation.h"
#include "Utils/Exceptions.h"
#include "Utils/WebClient.h"

namespace grabwire {

namespace {

constexpr int kCheckConnectTimeoutMs = 3000;

} // namespace

TServerCheckResult CheckFtpServer(IConfig& AConfig, const TServerCheckFields& AFields)
{
    TFtpClient client(nullptr);
    client.ConnectTimeoutMs = kCheckConnectTimeoutMs;
    client.Proxy = ProxyOf(AConfig);
    client.Host = AFields.Address;
    client.Passive = AFields.Passive;
    client.User = AFields.UserName;
    client.Password = AFields.Password;
    try {
        client.Connect();
    } catch (const std::exception& E) {
        return {TServerCheckStep::ConnectFailed, ExceptionMessage(E)};
    }
    try {
        client.ChangeDir(AFields.Folder);
    } catch (const std::exception& E) {
        return {TServerCheckStep::FolderFailed, ExceptionMessage(E)};
    }
    return {};
}

} // namespace grabwire
