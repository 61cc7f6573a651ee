/*
 * Gathers the machine facts for a DeviceSnapshot and derives its identifiers. deviceSnapshot
 * combines os-release values, uname, the given display facts, a SHA-1 of a hardware address and a
 * DeviceIdentity digest with some fixed texts. The readers report a failed source as an empty or
 * missing value, not as an error, and deviceSnapshot replaces several of these with a fallback.
 */
#include "Biz/CrashReporter/Upload/device_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace biz::upload {

namespace {

// A file that cannot be opened gives an empty line, which deviceId() takes as having no machine
// id.
std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// A KEY=value of os-release; values may be quoted.
std::optional<std::string> osReleaseValue(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The match must start the line and include the '=', so NAME does not find PRETTY_NAME.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        // Only a matching pair of quotes is removed: VERSION_ID="22.04" gives 22.04. A key with
        // nothing after its '=' gives an empty string, not none, so a caller's value_or does not
        // apply.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return std::nullopt;
}

constexpr char kEventDeviceKey[] = "quenrak.events.device";

}  // namespace

std::string firstMacAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string mac;
    for (ifaddrs* entry = list; entry && mac.empty(); entry = entry->ifa_next) {
        // An entry can come without an address, hence the null test first. The cast to sockaddr_ll
        // below holds only for AF_PACKET.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        if (entry->ifa_flags & IFF_LOOPBACK) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen != 6) continue;
        // Six pairs of digits, five colons and the final null: 12 + 5 + 1 = 18.
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", link->sll_addr[0], link->sll_addr[1],
                      link->sll_addr[2], link->sll_addr[3], link->sll_addr[4], link->sll_addr[5]);
        mac = text;
    }
    ::freeifaddrs(list);
    return mac;
}

std::string uniqueGlobalDeviceIdentifier(const std::string& macAddress) {
    if (!macAddress.empty()) {
        return QCryptographicHash::hash(QByteArray::fromStdString(macAddress), QCryptographicHash::Sha1)
            .toHex()
            .toStdString();
    }
    // Four 32-bit words are 16 bytes, which Base64 writes as 24 characters.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toBase64().toStdString();
}

DeviceSnapshot deviceSnapshot(const DeviceSources& sources, const DisplayFacts& display) {
    DeviceSnapshot d;
    d.osName = "iPhone OS";
    d.brand = osReleaseValue(sources.osRelease, "NAME").value_or("Apple");
    d.osVersion = osReleaseValue(sources.osRelease, "VERSION_ID").value_or("");
    d.imei = uniqueGlobalDeviceIdentifier(sources.macAddress ? *sources.macAddress : firstMacAddress());
    d.imsi = "-";
    // The session header's device identifier: a digest of the machine id
    // under the event uploads' own key, so that it names this machine
    // without showing its id or matching the web login's identifier.
    d.deviceIdentifier = DeviceIdentity(kEventDeviceKey, sources.machineId).deviceId();
    if (d.deviceIdentifier.empty()) d.deviceIdentifier = "-";
    // Copied, not computed again: without a MAC address a second call would give another random
    // text and the two fields would differ.
    d.deviceId = d.imei;
    d.resolution = display.resolution;
#ifdef QUENRAK_SHORT_VERSION
    d.appVersion = QUENRAK_SHORT_VERSION;
#endif
    if (d.appVersion.empty()) d.appVersion = "-";
    d.access = "WiFi";
    d.accessSubType = "Unknown";
    d.language = display.language;
    // The model and the processor are both the kernel's machine text.
    utsname names{};
    if (::uname(&names) == 0) d.cpu = names.machine;
    d.deviceModel = d.cpu.empty() ? "-" : d.cpu;
    return d;
}

DeviceIdentity::DeviceIdentity(std::string bundleId, std::string machineIdPath)
    : bundleId_(std::move(bundleId)), machineIdPath_(std::move(machineIdPath)) {}

std::string DeviceIdentity::deviceId() {
    std::lock_guard lock(mutex_);
    if (!deviceId_.empty()) return deviceId_;
    const std::string machineId = firstLine(machineIdPath_);
    if (machineId.empty()) return {};
    // Qt takes the message first and the key second; swapping them would change the identifier of
    // each machine.
    const QByteArray digest = QMessageAuthenticationCode::hash(QByteArray::fromStdString(bundleId_),
                                                               QByteArray::fromStdString(machineId),
                                                               QCryptographicHash::Sha256);
    // 16 bytes make 32 hex digits, which the next statement cuts into groups of 8, 4, 4, 4 and 12.
    const std::string hex = digest.left(16).toHex().toUpper().toStdString();
    deviceId_ = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
                hex.substr(20, 12);
    return deviceId_;
}

}  // namespace biz::upload
