// Facts about this machine for the session header of event uploads, and
// the stable device identifier that the web login sends.
//
// The device fields the collection service reads keep their fixed values
// ("iPhone OS", "WiFi", "Unknown"); the facts come from the system's files
// and interfaces. The machine id (/etc/machine-id) never leaves the
// process: only a keyed digest of it does.
// The package's other helpers (Base64 with line breaks, a platform UUID
// read through a shell, a separate SHA-1 of a text) have no caller here and
// are not built: the MAC digest and the identifiers above are all an
// upload or a login uses.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Biz/CrashReporter/Upload/event_package.h"

namespace biz::upload {

// Where the facts are read; tests point them at fixtures.
struct DeviceSources {
    std::string osRelease = "/etc/os-release";
    std::string machineId = "/etc/machine-id";
    // The hardware address of the first non-loopback interface with a link
    // address; unset asks the system.
    std::optional<std::string> macAddress;
};

// Read once by the UI layer when the sender is configured: "<w>*<h>" of
// the primary screen's available area ("0*0" without a screen) and the
// language chosen in the preferences, else the first of the user's languages.
struct DisplayFacts {
    std::string resolution = "0*0";
    std::string language;
};

// "AA:BB:CC:DD:EE:FF" of the first interface that is up or down, not
// loopback, and has a six-byte link address; empty without one.
std::string firstMacAddress();

// SHA-1 of the MAC text as 40 lowercase hex digits; without a MAC a fresh
// random 24-character Base64 text on every call.
std::string uniqueGlobalDeviceIdentifier(const std::string& macAddress);

// A new snapshot on every call.
DeviceSnapshot deviceSnapshot(const DeviceSources& sources, const DisplayFacts& display);

// The device identifier of the web login: HMAC-SHA256 of the bundle id
// keyed by the machine id, its first 16 bytes written as an upper-case
// UUID. Read from a file, no process is started. An empty answer (no
// machine id) is not kept: the next read tries again.
class DeviceIdentity {
public:
    DeviceIdentity(std::string bundleId, std::string machineIdPath = "/etc/machine-id");
    std::string deviceId();

private:
    const std::string bundleId_;
    const std::string machineIdPath_;
    std::mutex mutex_;
    std::string deviceId_;
};

}  // namespace biz::upload
