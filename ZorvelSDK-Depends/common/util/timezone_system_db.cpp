/*
 * Makes an eleven-field zone row out of the system's compiled zone file for an identifier. The
 * identifier is checked before it becomes a path, the file is read whole under a size limit, and
 * its two data blocks are stepped over to reach the POSIX TZ text at the end. That text is parsed
 * into a PosixZone and rewritten in the row layout. The transitions listed in the data blocks are
 * not used, so a row carries just the footer's rule. A stage that cannot read or express its input
 * gives an empty result, which ends as "".
 */
#include "ZorvelSDK-Depends/common/util/timezone_system_db.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace zorvel {

const char kSystemZoneInfoDir[] = "/usr/share/zoneinfo";

namespace {

// Zoneinfo files are a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxZoneFileSize = 1 << 20;
constexpr std::size_t kMaxIdentifierLength = 128;

bool isIdentifierChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+' ||
           c == '-';
}

// Reads the TZif header at `at`: the six counts of the data block after it.
std::optional<std::uint64_t> dataBlockSize(const std::string& data, std::size_t at, std::uint64_t time_size) {
    // A header is 44 bytes: the magic, a version byte, 15 reserved bytes, then six big-endian
    // 32-bit counts from offset 20.
    if (data.size() < at + 44 || data.compare(at, 4, "TZif") != 0) return std::nullopt;
    std::uint64_t counts[6];
    for (int i = 0; i < 6; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at + 20 + 4 * i);
        counts[i] = (std::uint64_t(p[0]) << 24) | (std::uint64_t(p[1]) << 16) | (std::uint64_t(p[2]) << 8) | p[3];
    }
    const auto [isut, isstd, leap, timecnt, typecnt, charcnt] =
        std::tuple(counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
    // Counts are 32-bit values held in 64 bits, so this sum cannot overflow. With time_size 4, two
    // transitions, two types and 8 name characters, and the other counts 0, it is 8 + 2 + 12 + 8 =
    // 30 bytes.
    return timecnt * time_size + timecnt + typecnt * 6 + charcnt + leap * (time_size + 4) + isstd + isut;
}

// The POSIX TZ text at the end of a TZif file of version 2 or later.
std::optional<std::string> tzifFooter(const std::string& data) {
    if (data.size() < 44 || data.compare(0, 4, "TZif") != 0) return std::nullopt;
    // Version 1 files have a zero byte here and carry no footer.
    if (data[4] < '2') return std::nullopt;
    const auto first = dataBlockSize(data, 0, 4);
    // Bounding the size by the file's length also keeps the offset sums below from wrapping
    // around.
    if (!first || *first > data.size()) return std::nullopt;
    const std::size_t second_at = 44 + *first;
    // The second block repeats the data with 8-byte times, hence the other time size.
    const auto second = dataBlockSize(data, second_at, 8);
    if (!second || *second > data.size()) return std::nullopt;
    const std::uint64_t footer_at = second_at + 44 + *second;
    // The footer is enclosed by two newlines. Nothing between them gives an empty text, which the
    // parser then refuses for lack of a name.
    if (footer_at >= data.size() || data[footer_at] != '\n') return std::nullopt;
    const auto end = data.find('\n', footer_at + 1);
    if (end == std::string::npos) return std::nullopt;
    return data.substr(footer_at + 1, end - footer_at - 1);
}

struct Transition {
    bool month_rule = false;  // Mm.w.d; otherwise a day of the year
    bool julian = false;      // Jn (1..365, no leap day) rather than n (0..365)
    int month = 0, week = 0, weekday = 0, day = 0;
    // Can be negative or beyond one day: "/-1" gives -3600 and "/25" gives 90000.
    long long at = 7200;      // seconds after local midnight, in the clock then in force
};

struct PosixZone {
    std::string std_name, dst_name;
    long long std_offset = 0, dst_offset = 0;  // seconds east of UTC
    bool has_dst = false;
    Transition start, end;
};

// Reads the text once from left to right: each helper moves pos_ past what it consumed, and
// nothing steps back after a failure. An instance therefore serves one parse() call, and the
// string must outlive it because only a reference is held.
class PosixParser {
public:
    explicit PosixParser(const std::string& text) : text_(text) {}

    std::optional<PosixZone> parse() {
        PosixZone zone;
        auto std_name = name();
        auto std_offset = std_name ? hms(24) : std::nullopt;
        if (!std_offset) return std::nullopt;
        zone.std_name = *std_name;
        // "EST5" reads as 18000 and is stored as -18000.
        zone.std_offset = -*std_offset;  // POSIX counts west of UTC
        if (atEnd()) return zone;
        auto dst_name = name();
        if (!dst_name) return std::nullopt;
        zone.has_dst = true;
        zone.dst_name = *dst_name;
        // Without an offset of its own, daylight time is one hour ahead: "EST5EDT" gives -14400.
        zone.dst_offset = zone.std_offset + 3600;
        if (!atEnd() && peek() != ',') {
            auto dst_offset = hms(24);
            if (!dst_offset) return std::nullopt;
            zone.dst_offset = -*dst_offset;
        }
        if (atEnd()) {
            // No rules given: the rules POSIX systems assume (the US ones).
            zone.start = Transition{true, false, 3, 2, 0, 0, 7200};
            zone.end = Transition{true, false, 11, 1, 0, 0, 7200};
            return zone;
        }
        if (peek() != ',') return std::nullopt;
        ++pos_;
        auto start = transition();
        if (!start || peek() != ',') return std::nullopt;
        ++pos_;
        auto end = transition();
        // Text left over after the second rule makes the whole string invalid.
        if (!end || !atEnd()) return std::nullopt;
        zone.start = *start;
        zone.end = *end;
        return zone;
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    std::optional<std::string> name() {
        std::string value;
        // The bracketed form allows digits and signs, as in "<-03>3", whose name is "-03". The
        // character check also keeps quotes and commas out of the row built later.
        if (peek() == '<') {
            const auto close = text_.find('>', pos_);
            if (close == std::string::npos) return std::nullopt;
            value = text_.substr(pos_ + 1, close - pos_ - 1);
            for (char c : value) {
                if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-') return std::nullopt;
            }
            pos_ = close + 1;
        } else {
            while (isAlpha(peek())) value += text_[pos_++];
        }
        if (value.size() < 3) return std::nullopt;
        return value;
    }

    // Stops after `max_digits` digits and leaves further ones unread, so the caller's next check
    // meets them and fails.
    std::optional<long long> number(int max_digits) {
        long long value = 0;
        int digits = 0;
        while (isDigit(peek()) && digits < max_digits) {
            value = value * 10 + (text_[pos_++] - '0');
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        return value;
    }

    // [+-]hh[:mm[:ss]] with hours up to `max_hours`.
    std::optional<long long> hms(long long max_hours) {
        bool negative = false;
        if (peek() == '+' || peek() == '-') negative = text_[pos_++] == '-';
        auto hours = number(3);
        if (!hours || *hours > max_hours) return std::nullopt;
        long long minutes = 0, seconds = 0;
        if (peek() == ':') {
            ++pos_;
            auto m = number(2);
            if (!m || *m > 59) return std::nullopt;
            minutes = *m;
            if (peek() == ':') {
                ++pos_;
                auto s = number(2);
                if (!s || *s > 59) return std::nullopt;
                seconds = *s;
            }
        }
        const long long value = *hours * 3600 + minutes * 60 + seconds;
        // The sign covers the whole value: "-1:30" is -5400, not -3600 + 1800.
        return negative ? -value : value;
    }

    // "M3.2.0/1" is the second Sunday of March at 3600 seconds; without the "/" part the time
    // stays at the default 7200.
    std::optional<Transition> transition() {
        Transition t;
        if (peek() == 'M') {
            ++pos_;
            auto month = number(2);
            if (!month || peek() != '.') return std::nullopt;
            ++pos_;
            auto week = number(1);
            if (!week || peek() != '.') return std::nullopt;
            ++pos_;
            auto weekday = number(1);
            if (!weekday || *month < 1 || *month > 12 || *week < 1 || *week > 5 || *weekday > 6) return std::nullopt;
            t.month_rule = true;
            t.month = int(*month);
            t.week = int(*week);
            t.weekday = int(*weekday);
        } else {
            if (peek() == 'J') {
                t.julian = true;
                ++pos_;
            }
            auto day = number(3);
            if (!day || *day > 365 || (t.julian && *day < 1)) return std::nullopt;
            t.day = int(*day);
        }
        if (peek() == '/') {
            ++pos_;
            auto at = hms(167);
            if (!at) return std::nullopt;
            t.at = *at;
        }
        return t;
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

std::string duration(long long seconds) {
    char buffer[32];
    // The sign is written apart because a value such as -1800 has zero hours, which would lose it:
    // the result is "-00:30:00". Hours may take three digits, as in "+167:00:00".
    const char sign = seconds < 0 ? '-' : '+';
    const long long magnitude = seconds < 0 ? -seconds : seconds;
    std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld:%02lld", sign, magnitude / 3600, magnitude / 60 % 60,
                  magnitude % 60);
    return buffer;
}

std::string nthRule(const Transition& t) {
    // POSIX week 5 means the last such weekday, which the row writes as -1: M10.5.0 becomes
    // "-1;0;10".
    return std::to_string(t.week == 5 ? -1 : t.week) + ";" + std::to_string(t.weekday) + ";" +
           std::to_string(t.month);
}

// zic writes all-year daylight saving as "from day 0 to day 365 + 25 hours".
bool isAllYearDst(const PosixZone& zone) {
    const auto& s = zone.start;
    const auto& e = zone.end;
    const bool starts_at_new_year = !s.month_rule && s.at == 0 && ((!s.julian && s.day == 0) || (s.julian && s.day == 1));
    // J365/25 is 01:00 on 1 January in a daylight clock one hour ahead, which is midnight in
    // standard time, just when day 0 starts it again.
    const bool ends_after_year = !e.month_rule && e.julian && e.day == 365 && e.at >= 86400;
    return starts_at_new_year && ends_after_year;
}

std::string quoted(const std::vector<std::string>& fields) {
    std::string row;
    for (const auto& field : fields) {
        // After the first field the row holds at least its two quotes, so this test places commas
        // correctly even when fields are empty. Nothing is escaped here; fields must come without
        // quotes.
        if (!row.empty()) row += ',';
        row += '"';
        row += field;
        row += '"';
    }
    return row;
}

}  // namespace

// Accepts names that stay below the directory they are appended to. A dot is not an allowed
// character, so ".." cannot occur, and empty components are refused, which rules out "/etc",
// "Europe/" and "a//b".
bool isZoneIdentifier(const std::string& tzid) {
    if (tzid.empty() || tzid.size() > kMaxIdentifierLength) return false;
    bool component_empty = true;
    for (char c : tzid) {
        if (c == '/') {
            if (component_empty) return false;
            component_empty = true;
        } else if (isIdentifierChar(c)) {
            component_empty = false;
        } else {
            return false;
        }
    }
    return !component_empty;
}

std::string timeZoneSpecRowFromPosix(const std::string& tzid, const std::string& posix) {
    auto parsed = PosixParser(posix).parse();
    if (!parsed) return {};
    PosixZone zone = *parsed;
    if (zone.has_dst && isAllYearDst(zone)) {
        // Daylight saving that never ends is a fixed offset, so the daylight name and offset take
        // the place of the standard ones.
        zone.std_name = zone.dst_name;
        zone.std_offset = zone.dst_offset;
        zone.has_dst = false;
    }
    if (!zone.has_dst) {
        // The empty fourth field marks a zone without daylight saving; the later fields are there
        // to keep the count at eleven.
        return quoted({tzid, zone.std_name, zone.std_name, "", "", duration(zone.std_offset), "+00:00:00", "", "", "",
                       "+00:00:00"});
    }
    // The row can only say "n-th weekday of a month". A rule by day of the year has no such form,
    // so no row is given.
    if (!zone.start.month_rule || !zone.end.month_rule) return {};
    if (zone.dst_offset < zone.std_offset) {
        // Negative daylight saving (the winter clock as the "daylight" one):
        // the same wall clock read the other way round. The POSIX end time is
        // in the winter clock, which becomes standard time, and the start time
        // in the summer clock, which becomes daylight time, as the table's
        // fields want.
        std::swap(zone.std_name, zone.dst_name);
        std::swap(zone.std_offset, zone.dst_offset);
        // "IST-1GMT0,M10.5.0,M3.5.0/1" becomes standard GMT at 0 and daylight IST at +3600,
        // starting on the last Sunday of March at 01:00 and ending on the last Sunday of October
        // at 02:00.
        std::swap(zone.start, zone.end);
    }
    // The seventh field is the shift from standard time, not the daylight offset: "EST5EDT" gives
    // "-05:00:00" and then "+01:00:00".
    return quoted({tzid, zone.std_name, zone.std_name, zone.dst_name, zone.dst_name, duration(zone.std_offset),
                   duration(zone.dst_offset - zone.std_offset), nthRule(zone.start), duration(zone.start.at),
                   nthRule(zone.end), duration(zone.end.at)});
}

std::string systemTimeZoneSpecRow(const std::string& tzid) {
    // Must come before the path is joined: appending an absolute path would replace the directory
    // altogether.
    if (!isZoneIdentifier(tzid)) return {};
    const std::filesystem::path path = std::filesystem::path(kSystemZoneInfoDir) / tzid;
    std::error_code ec;
    // A directory such as "America" passes the identifier check and is turned away here.
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxZoneFileSize) return {};
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::string data(static_cast<std::size_t>(size), '\0');
    // Fails when the file has become shorter since its size was taken, so a partly filled buffer
    // is not parsed.
    if (!file.read(data.data(), static_cast<std::streamsize>(data.size()))) return {};
    const auto footer = tzifFooter(data);
    if (!footer) return {};
    return timeZoneSpecRowFromPosix(tzid, *footer);
}

}  // namespace zorvel
