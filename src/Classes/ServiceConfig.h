#pragma once

#include "Utils/PasswordProtect.h"

#include <QString>

namespace grabwire {

// The configuration values of this installation: the service host, the guest account, the
// credentials of the service's FTP intake and the password protection scheme. Built-in
// defaults, overridden by "Service.ini" in the program data folder (section [Service]) and, above
// it, by the environment:
//
//   key in Service.ini   environment variable
//   Host                 GRABWIRE_SERVICE_HOST          host name, optionally with ":port"
//   Guest                GRABWIRE_SERVICE_GUEST
//   FtpUser              GRABWIRE_SERVICE_FTP_USER      default "anonymous@" + host
//   FtpPassword          GRABWIRE_SERVICE_FTP_PASSWORD
//   ProtectKey           GRABWIRE_PROTECT_KEY           16-bit, decimal or "$"/"0x" hex
//   ProtectMultiplier    GRABWIRE_PROTECT_MULTIPLIER
//   ProtectAddend        GRABWIRE_PROTECT_ADDEND
//   ProtectAlphabet      GRABWIRE_PROTECT_ALPHABET      64 distinct XML-safe symbols
//
// The protection values must stay the same for an installation: changing them makes the stored
// passwords unreadable. Invalid values are logged and the default kept.
struct TServiceConfig {
    QString Host;
    QString Guest;
    QString FtpUser;
    QString FtpPassword;
    TProtectionScheme Protection;

    static TServiceConfig Defaults();
    // The defaults with the overrides of AServiceIni (when it exists) and of the environment.
    static TServiceConfig Read(const QString& AServiceIni);
    // Whether AAlphabet can serve as the scheme's alphabet.
    static bool ValidAlphabet(const QString& AAlphabet);
};

// The process-wide values, read once from "Service.ini" in the program data folder and the
// environment at first use.
const TServiceConfig& ServiceConfig();

// The stored form of a password and back, with this installation's scheme.
QString ProtectPassword(const QString& APassword);
QString UnprotectPassword(const QString& AProtected);
// Empty when the stored form does not decode with this installation's values.
std::optional<QString> TryUnprotectPassword(const QString& AProtected);

} // namespace grabwire
