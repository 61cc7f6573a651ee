// Device facts for the upload header, read from fixture files: the system
// name and version, the machine text as the model, the MAC digest, and the
// keyed device identifiers, which never show the machine id itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "Biz/CrashReporter/Upload/device_info.h"
#include "tests/support/temp_dir.h"

namespace biz_device_info_test {

using namespace biz::upload;

const std::regex kHex40("[0-9a-f]{40}");

TEST(DeviceInfo, SnapshotFromTheSystemFiles) {
    quenrak::test::TempDir dir;
    std::ofstream(dir.file("os-release")) << "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                             "VERSION_ID=\"12\"\nID=debian\n";
    std::ofstream(dir.file("machine-id")) << "0123456789abcdef0123456789abcdef\n";
    const struct {
        const char* what;
        DeviceSources sources;
        std::string brand, version;
        bool identified;
    } cases[] = {
        {"present", {dir.file("os-release"), dir.file("machine-id"), "00:1A:2B:3C:4D:5E"}, "Debian GNU/Linux", "12",
         true},
        {"missing", {dir.file("none"), dir.file("none"), "00:1A:2B:3C:4D:5E"}, "Apple", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceSnapshot d = deviceSnapshot(c.sources, DisplayFacts{"1920*1053", "de-DE"});
        EXPECT_EQ(d.brand, c.brand);
        EXPECT_EQ(d.osVersion, c.version);
        // The model is the machine text the processor field carries too.
        EXPECT_EQ(d.deviceModel, d.cpu);
        // The identifier: the keyed digest of the machine id, else "-".
        if (c.identified) {
            EXPECT_TRUE(std::regex_match(d.deviceIdentifier, std::regex("[0-9A-F-]{36}"))) << d.deviceIdentifier;
            EXPECT_NE(d.deviceIdentifier, DeviceIdentity("com.quenrak.mail", c.sources.machineId).deviceId());
        } else {
            EXPECT_EQ(d.deviceIdentifier, "-");
        }
        EXPECT_EQ(d.osName, "iPhone OS");
        EXPECT_EQ(d.access, "WiFi");
        EXPECT_EQ(d.accessSubType, "Unknown");
        EXPECT_EQ(d.resolution, "1920*1053");
        EXPECT_EQ(d.language, "de-DE");
        EXPECT_FALSE(d.cpu.empty());
        EXPECT_TRUE(std::regex_match(d.imei, kHex40)) << d.imei;
        EXPECT_EQ(d.deviceId, d.imei);
        EXPECT_EQ(deviceSnapshot(c.sources, {}).imei, d.imei);
    }
}

TEST(DeviceInfo, DeviceIdentifierWithAndWithoutAMac) {
    // SHA-1 of the MAC text.
    EXPECT_EQ(uniqueGlobalDeviceIdentifier("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_TRUE(std::regex_match(uniqueGlobalDeviceIdentifier("AA:BB:CC:DD:EE:FF"), kHex40));
    EXPECT_NE(uniqueGlobalDeviceIdentifier("AA:BB:CC:DD:EE:FF"), uniqueGlobalDeviceIdentifier("AA:BB:CC:DD:EE:FE"));
    // Without one: a fresh random 24-character text each time.
    const std::string first = uniqueGlobalDeviceIdentifier("");
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(first.substr(22), "==");
    EXPECT_NE(first, uniqueGlobalDeviceIdentifier(""));

    const std::string mac = firstMacAddress();
    if (!mac.empty()) EXPECT_TRUE(std::regex_match(mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << mac;
}

TEST(DeviceInfo, DeviceIdIsAKeyedDigestOfTheMachineIdAsAUuid) {
    quenrak::test::TempDir dir;
    const std::string path = dir.file("machine-id");
    DeviceIdentity identity("The quick brown fox jumps over the lazy dog", path);
    // No machine id: empty, and not kept.
    EXPECT_EQ(identity.deviceId(), "");
    std::ofstream(path) << "key\n";
    // HMAC-SHA256("key", message) = f7bc83f4 3053 8424 b132 98e6aa6fb143…
    EXPECT_EQ(identity.deviceId(), "F7BC83F4-3053-8424-B132-98E6AA6FB143");
    std::ofstream(path) << "other\n";
    EXPECT_EQ(identity.deviceId(), "F7BC83F4-3053-8424-B132-98E6AA6FB143");  // kept once read

    // Another application gets another identifier from the same machine.
    EXPECT_NE(DeviceIdentity("com.example.other", path).deviceId(), identity.deviceId());
}

TEST(DeviceInfo, TheHeaderCarriesNoRawMachineId) {
    quenrak::test::TempDir dir;
    const std::string machineId = "0123456789abcdef0123456789abcdef";
    std::ofstream(dir.file("machine-id")) << machineId << "\n";
    DeviceSources sources{.osRelease = "/etc/os-release", .machineId = dir.file("machine-id"),
                          .macAddress = std::nullopt};
    DeviceSnapshot d = deviceSnapshot(sources, {});
    d.deviceIdentifier = DeviceIdentity("com.quenrak.mail", sources.machineId).deviceId();
    const std::string header = sessionHeader(d, SenderConfiguration{.appkey = "12345678"});
    EXPECT_EQ(header.find(machineId), std::string::npos);
    EXPECT_EQ(header.find("01234567"), std::string::npos);
}

}  // namespace biz_device_info_test
