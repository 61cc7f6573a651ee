// The settings the SDK needs at start-up, read from the settings file
// (config/README.md): the application's name, key, version and display name,
// the language, the certificate that encrypts login passwords, the key of the
// local mail backups, the signing identity of the current environment and
// the service addresses.
//
// The application reads them once and hands them to the SDK in the usual
// order: OpenSDK::GetSDK, InitWithAppParam (with its folders), SetupSDK
// (name, key), SetAuthInfo (client id, secret). Nothing here is built in:
// a missing member stays empty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/rpc_settings.h"

namespace wan {

struct StartupSettings {
    std::string appName;
    std::string appKey;
    std::string appVersion;
    std::string appDisplayName;
    std::string language;
    // Base64 of the DER certificate whose public key encrypts login passwords.
    std::string rsaCertificate;
    // The key of the local backups of mails being written (32 characters);
    // empty: each installation makes its own and keeps it in the key chain.
    // Never logged.
    std::string localBackupKey;
    // The operator's mail domains the login screen proposes, in order, for
    // a user name typed without a domain.
    std::vector<std::string> loginDomains;
    // The "loginRouting" member as it stands (null when missing): the data
    // of the login router's built-in rules, which the router's kit reads.
    json11::Json loginRouting;
    // "versionCheck"."accessToken": the fixed token the version check sends
    // (not a user's token).
    std::string versionCheckAccessToken;
    // The signing identity of the current environment; the secret is never
    // logged.
    std::string clientId;
    std::string clientSecret;
    RPCSettings rpc;

    // The settings of a settings file's text, or nothing with the reason in
    // `error` (text that is not a JSON object, or an invalid "rpc" member).
    static std::optional<StartupSettings> Parse(const std::string& text, std::string& error);
    static std::optional<StartupSettings> Load(const std::string& path, std::string& error);
};

}  // namespace wan
