// The event package: the CRC, the trace line and session header texts, and
// the framing, read back by an independent decoder that inflates with the
// same dictionary; packages that cannot be framed or compressed are refused
// whole.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <random>

#include "Biz/CrashReporter/Upload/event_package.h"

namespace biz_event_package_test {

using namespace biz::upload;

// Builds event packages and their texts with the upload code and checks every byte range it can
// predict. dictionary repeats one word list up to kDictionarySize, and the same bytes must go to
// packEvent and decode, or inflating fails. split cuts "||" texts into fields, and be reads the
// big-endian numbers that decode compares with the CRC, the lengths and the inflated payload. The
// limit cases run packEvent on both sides of each bound and decode whatever it returns.
std::vector<uint8_t> dictionary() {
    std::vector<uint8_t> d(kDictionarySize);
    const char* words = "||-||iOS||iPhone OS||Rest1.0.0||QuenrakCrashReport||61006||Default||WiFi||Unknown||5.0.1||";
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(words[i % std::strlen(words)]);
    return d;
}

// N separators give N + 1 pieces, so an empty text gives one empty piece and a text ending in the
// separator gives an empty last one.
std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(by, start)) != std::string::npos; start = at + by.size()) {
        out.push_back(text.substr(start, at - start));
    }
    out.push_back(text.substr(start));
    return out;
}

// Most significant byte first: the bytes 01 02 read with size 2 give 0x0102, or 258. There is no
// bounds check, so the caller must know that at + size lies inside p.
uint32_t be(const std::vector<uint8_t>& p, std::size_t at, int size) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | p[at + i];
    return v;
}

struct Decoded {
    std::string header;
    std::string trace;
};

// Reads a package as the service does; fails the test on any mismatch.
Decoded decode(const std::vector<uint8_t>& package, const std::vector<uint8_t>& dict) {
    Decoded out;
    EXPECT_GE(package.size(), 26u);
    // EXPECT_GE records a failure but goes on, so this return keeps the header reads below inside
    // the buffer.
    if (package.size() < 26) return out;
    // The CRC is 16 bits wide but fills a four-byte field. It covers everything after itself, from
    // byte 4 to the end, compressed data included.
    EXPECT_EQ(be(package, 0, 4), crc16(package.data() + 4, package.size() - 4));
    EXPECT_EQ(be(package, 4, 4), 0u);
    const uint32_t compressed = be(package, 8, 2);
    const uint32_t plain = be(package, 10, 2);
    EXPECT_EQ(be(package, 12, 2), 0u);
    for (int i = 14; i < 26; ++i) EXPECT_EQ(package[i], 0) << i;
    EXPECT_EQ(package.size(), 26u + compressed);
    // zlib framing with the preset-dictionary flag and the dictionary's
    // Adler-32.
    EXPECT_TRUE(package[27] & 0x20);
    // The two-byte zlib header sits at 26 and 27, so the dictionary's checksum follows at 28.
    // Adler-32 starts from 1.
    EXPECT_EQ(be(package, 28, 4), adler32(1, dict.data(), static_cast<uInt>(dict.size())));

    // The 16 spare bytes let a payload longer than its stated length inflate further, so that
    // total_out shows the mismatch instead of stopping exactly at plain.
    std::vector<uint8_t> payload(plain + 16);
    z_stream s{};
    inflateInit(&s);
    s.next_in = const_cast<Bytef*>(package.data() + 26);
    s.avail_in = compressed;
    s.next_out = payload.data();
    s.avail_out = static_cast<uInt>(payload.size());
    int rc = inflate(&s, Z_FINISH);
    // zlib takes the dictionary only after inflate has asked for it; the second call then carries
    // on with the same stream from where the first stopped.
    if (rc == Z_NEED_DICT) {
        inflateSetDictionary(&s, dict.data(), static_cast<uInt>(dict.size()));
        rc = inflate(&s, Z_FINISH);
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(s.total_out, plain);
    payload.resize(s.total_out);
    inflateEnd(&s);
    if (payload.size() < 4) return out;
    // The payload is a two-byte header length, the header, a two-byte trace length and the trace.
    // With h = 1 and t = 3 that makes 8 bytes: the trace length is at 3 and the trace starts at 5.
    const uint32_t h = be(payload, 0, 2);
    out.header.assign(payload.begin() + 2, payload.begin() + 2 + h);
    const uint32_t t = be(payload, 2 + h, 2);
    // Takes all that is left rather than t bytes, so a wrong trace length shows in the next check.
    out.trace.assign(payload.begin() + 4 + h, payload.end());
    EXPECT_EQ(t, out.trace.size());
    EXPECT_EQ(plain, h + t + 4);
    return out;
}

TEST(EventPackage, Crc16IsTheReflected8005WithoutInversion) {
    const struct {
        std::string text;
        uint16_t crc;
    } cases[] = {{"123456789", 0xBB3D}, {"", 0}};
    // The empty text must give 0, so the start value and any final step may leave nothing behind.
    for (const auto& c : cases) {
        EXPECT_EQ(crc16(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.crc) << c.text;
    }
}

TEST(EventPackage, TraceLineFields) {
    const int64_t at = 1700000000123;  // 2023-11-14 22:13:20 UTC
    const struct {
        // A missing page becomes "RQ" while an empty one stays empty; missing arguments become
        // "-". Properties with an empty key are dropped, one with an empty value is kept as "x=",
        // and "-" stands in when none remain.
        std::optional<std::string> page;
        std::optional<std::string> arg1, arg2, arg3;
        Properties properties;
        std::string tail;  // fields 3 to 8
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, "RQ||7||-||-||-||-"},
        {std::string(), std::string(), std::nullopt, std::nullopt, {}, "||7||-||-||-||-"},
        {"Page", "a", "b", "c", {{"k", "v"}, {"", "skipped"}, {"x", ""}}, "Page||7||a||b||c||k=v,x="},
        {"Page", "QUJD", std::nullopt, std::nullopt, {{"", "only"}}, "Page||7||QUJD||-||-||-"},
    };
    for (const auto& c : cases) {
        const std::string line = traceLine(c.page, 7, c.arg1, c.arg2, c.arg3, c.properties, at);
        const auto fields = split(line, "||");
        ASSERT_EQ(fields.size(), 8u) << line;
        EXPECT_EQ(fields[1], "1700000000123");
        EXPECT_EQ(fields[0].size(), 19u) << fields[0];
        // Only year and month are compared: the instant falls on the 14th or the 15th depending on
        // the time zone, and both are in November.
        EXPECT_EQ(fields[0].substr(0, 8), "2023-11-") << fields[0];
        // Skips past the second separator, leaving fields 3 to 8 as one text.
        EXPECT_EQ(line.substr(line.find("||", line.find("||") + 2) + 2), c.tail);
    }
    EXPECT_EQ(split(traceLine("P", -5, {}, {}, {}, {}, at), "||")[3], "-5");
}

TEST(EventPackage, SessionHeaderHas29FieldsAndAFixedSessionStart) {
    DeviceSnapshot device;
    device.brand = "Debian GNU/Linux";
    device.deviceId = "abc";
    device.appVersion = "2.0";
    SenderConfiguration configuration{.appkey = "12345678", .channel = "Default", .usernick = "", .appVersion = std::nullopt};
    const std::string first = sessionHeader(device, configuration);
    ASSERT_EQ(first.substr(first.size() - 2), "||");
    // The header ends with a separator; without cutting it off, split would return a 30th, empty
    // field.
    auto fields = split(first.substr(0, first.size() - 2), "||");
    ASSERT_EQ(fields.size(), 29u) << first;
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "5.0.1"}, {2, "-"}, {4, "Debian GNU/Linux"}, {6, "abc"}, {12, "Default"}, {13, "12345678"},
        {14, "2.0"},  {15, "-"}, {16, "-"}, {17, "-"}, {22, "iOS"}, {23, "Rest1.0.0"}, {25, "-"}, {29, "-"},
    };
    // The field numbers in the table count from 1, the vector from 0. Field 14 is "2.0" here
    // because the configuration has no version and the device's is taken.
    for (const auto& [n, value] : expected) EXPECT_EQ(fields[n - 1], value) << "field " << n;
    EXPECT_EQ(fields[23], std::to_string(sessionStartMillis()));

    // A configured version is used as it is, even empty; the start stays.
    configuration.appVersion = std::string();
    const auto again = split(sessionHeader(device, configuration), "||");
    EXPECT_EQ(again[13], "");
    EXPECT_EQ(again[23], fields[23]);
}

TEST(EventPackage, ThePackageReadsBackThroughTheDictionary) {
    const auto dict = dictionary();
    const std::string header = sessionHeader(DeviceSnapshot{}, SenderConfiguration{.appkey = "1"});
    const std::string trace = traceLine("QuenrakCrashReport", 61006, "H4sI", {}, {}, {}, 1700000000000);
    const auto package = packEvent(header, trace, dict);
    ASSERT_TRUE(package);
    const Decoded back = decode(*package, dict);
    EXPECT_EQ(back.header, header);
    EXPECT_EQ(back.trace, trace);

    // An empty trace still packs.
    const auto empty = packEvent(header, "", dict);
    // Its payload is the header plus the two length fields, with a trace length of 0.
    ASSERT_TRUE(empty);
    EXPECT_EQ(decode(*empty, dict).trace, "");
}

TEST(EventPackage, LimitsRefuseThePackageWhole) {
    const auto dict = dictionary();
    // The fixed seed gives the same noise on every run. Random bytes hardly compress, so 30,500 of
    // them stay below the compressed limit and 31,000 go over it, though both are within the
    // trace's own limit. The runs of one letter shrink to very little and so test the length
    // limits alone.
    std::mt19937 random(7);
    std::string noise(31000, '\0');
    for (char& c : noise) c = static_cast<char>(random() % 256);
    const struct {
        const char* what;
        std::string header;
        std::string trace;
        std::vector<uint8_t> dictionary;
        bool packs;
    } cases[] = {
        {"largest trace", "h", std::string(32765, 'a'), dict, true},
        {"trace one byte over", "h", std::string(32766, 'a'), dict, false},
        {"largest header", std::string(32767, 'h'), "t", dict, true},
        {"header one byte over", std::string(32768, 'h'), "t", dict, false},
        {"empty header", "", "t", dict, false},
        {"compressed just under 30,720 bytes", "h", noise.substr(0, 30500), dict, true},
        {"compressed over 30,720 bytes", "h", noise, dict, false},
        {"no dictionary", "h", "t", {}, false},
    };
    for (const auto& c : cases) {
        const auto package = packEvent(c.header, c.trace, c.dictionary);
        EXPECT_EQ(package.has_value(), c.packs) << c.what;
        if (package) {
            EXPECT_LE(package->size(), 26 + kMaxCompressed) << c.what;
            // Each package that is returned must also read back, so a length near the top of its
            // two-byte field is checked as well.
            const Decoded back = decode(*package, c.dictionary);
            EXPECT_EQ(back.trace.size(), c.trace.size()) << c.what;
        }
    }
}

}  // namespace biz_event_package_test
