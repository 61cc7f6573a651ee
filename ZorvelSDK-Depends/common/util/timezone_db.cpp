#include "ZorvelSDK-Depends/common/util/timezone_db.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <streambuf>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/date_time/local_time/tz_database.hpp>
#include <boost/date_time/tz_db_base.hpp>

#include "ZorvelSDK-Depends/common/util/timezone_alias.h"
#include "ZorvelSDK-Depends/common/util/timezone_rules.h"
#include "ZorvelSDK-Depends/common/util/timezone_system_db.h"
#include "ZorvelSDK-Depends/common/util/timezone_table.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace zorvel {

namespace {

// A read-only stream buffer over bytes that stay where they are.
class membuf : public std::streambuf {
public:
    membuf(const char* begin, std::size_t size) {
        char* start = const_cast<char*>(begin);  // only ever read
        setg(start, start, start + size);
    }
};

// Splits one row into its fields: each in double quotes, separated by
// commas, without quotes or backslashes inside (the date library would read
// those as escapes).
bool splitRow(const std::string& row, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t pos = 0;
    while (true) {
        if (pos >= row.size() || row[pos] != '"') return false;
        const auto close = row.find('"', pos + 1);
        if (close == std::string::npos) return false;
        std::string field = row.substr(pos + 1, close - pos - 1);
        if (field.find('\\') != std::string::npos) return false;
        fields.push_back(std::move(field));
        pos = close + 1;
        if (pos == row.size()) return true;
        if (row[pos] != ',') return false;
        ++pos;
    }
}

bool isDigits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// "+hh:mm[:ss]" (sign required) with at most `max_hours` hours.
bool isDuration(const std::string& text, int max_hours) {
    if (text.size() < 6 || (text[0] != '+' && text[0] != '-')) return false;
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon > 4 || !isDigits(text, 1, colon)) return false;
    if (std::atoi(text.c_str() + 1) > max_hours) return false;
    const std::string rest = text.substr(colon + 1);
    if (rest.size() == 2) return isDigits(rest, 0, 2) && std::atoi(rest.c_str()) < 60;
    return rest.size() == 5 && rest[2] == ':' && isDigits(rest, 0, 2) && isDigits(rest, 3, 5) &&
           std::atoi(rest.c_str()) < 60 && std::atoi(rest.c_str() + 3) < 60;
}

// "n;d;m": the n-th (1 to 5, or -1 for the last) weekday d (0 to 6) of month m.
bool isRule(const std::string& text) {
    int nth = 0, weekday = 0, month = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d;%d;%d%c", &nth, &weekday, &month, &tail) != 3) return false;
    return (nth == -1 || (nth >= 1 && nth <= 5)) && weekday >= 0 && weekday <= 6 && month >= 1 && month <= 12;
}

// Checks what the date library would otherwise reject with an exception, or
// accept and fail on later when the zone is used.
bool isWellFormedRow(const std::string& row, std::vector<std::string>& f) {
    if (!splitRow(row, f) || f.size() != 11 || f[0].empty()) return false;
    if (!isDuration(f[5], 24)) return false;
    if (f[3].empty()) return true;  // no daylight saving: the other fields are not read
    return isDuration(f[6], 24) && isRule(f[7]) && isDuration(f[8], 167) && isRule(f[9]) && isDuration(f[10], 167);
}

struct ZoneState {
    std::shared_mutex mutex;
    // identifier -> rules (every zone a ZoneRules); only grows
    boost::date_time::tz_db_base<ZoneRules, boost::local_time::nth_kday_dst_rule> db;
    std::vector<TimerZoneInfoProvider*> providers;
    // Identifiers the system's zone database does not have; files are not
    // read again for them.
    std::unordered_set<std::string> system_misses;
    std::size_t zone_count = 0;
    // Moves on whenever a zone is added, which invalidates the per-thread
    // resolution caches.
    std::atomic<std::uint64_t> generation{1};
};

constexpr std::size_t kMaxSystemMisses = 4096;
constexpr std::size_t kMaxThreadCacheEntries = 512;

// Loads one row into the database (mutex held exclusively, or during set-up);
// returns whether the row was well formed. A row whose identifier is stored
// already leaves the stored rules as they are.
bool loadRow(ZoneState& state, std::string row) {
    while (!row.empty() && (row.back() == '\r' || row.back() == ' ' || row.back() == '\t')) row.pop_back();
    if (row.empty()) return true;
    std::vector<std::string> fields;
    if (!isWellFormedRow(row, fields)) return false;
    if (state.db.time_zone_from_region(fields[0])) return true;
    try {
        std::istringstream line(row);
        state.db.load_from_stream(line);
    } catch (const std::exception&) {
        return false;
    }
    ++state.zone_count;
    state.generation.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

// Loads every row of `text`; rows that are malformed are skipped.
void loadRows(ZoneState& state, std::istream& text) {
    std::string row;
    while (std::getline(text, row)) loadRow(state, row);
}

ZoneState* createState() {
    // Never destroyed: values are built and compared on threads that may
    // still run while the process exits.
    auto* state = new ZoneState();
    membuf buffer(kDateTimeZoneSpec, kDateTimeZoneSpecSize);
    std::istream table(&buffer);
    std::string row;
    std::size_t rows = 0;
    while (std::getline(table, row)) {
        // The table is part of the build; a row it cannot load marks a
        // defective build, not a run-time condition.
        if (!loadRow(*state, row)) {
            std::fprintf(stderr, "ZorvelSDK-Depends: embedded zone table row %zu cannot be loaded: %s\n", rows + 1,
                         row.c_str());
            std::abort();
        }
        ++rows;
    }
    if (rows != kDateTimeZoneSpecRows || state->zone_count != kDateTimeZoneSpecRows) {
        std::fprintf(stderr, "ZorvelSDK-Depends: embedded zone table holds %zu rows, %zu expected\n", rows,
                     kDateTimeZoneSpecRows);
        std::abort();
    }
    return state;
}

ZoneState& state() {
    static ZoneState* const instance = createState();
    return *instance;
}

// Loads the embedded table when the framework is loaded.
struct DateTimeInitializer {
    DateTimeInitializer() { state(); }
};
const DateTimeInitializer kInitializer;

// Steps 3 and 4: the database, then the zone `tzid` is an alias of.
TimeZoneRules lookupStored(const ZoneState& s, const std::string& tzid) {
    if (auto rules = s.db.time_zone_from_region(tzid)) return rules;
    const auto alias = DateTimeZoneBackwardHelper::backwardTZID(tzid);
    if (!alias.empty()) return s.db.time_zone_from_region(alias);
    return nullptr;
}

std::string queryProviders(const ZoneState& s, const std::string& tzid) {
    for (auto* provider : s.providers) {
        auto answer = provider->timeZoneInfo(tzid);
        if (!answer.empty()) return answer;
    }
    return {};
}

TimeZoneRules resolveLocked(ZoneState& s, const std::string& tzid) {
    if (auto rules = lookupStored(s, tzid)) return rules;

    const auto answer = queryProviders(s, tzid);
    if (!answer.empty()) {
        std::istringstream text(answer);
        loadRows(s, text);
        // Only a row under the identifier asked answers it.
        if (auto rules = s.db.time_zone_from_region(tzid)) return rules;
    }

    const auto alias = DateTimeZoneBackwardHelper::backwardTZID(tzid);
    for (const std::string* candidate : {&tzid, &alias}) {
        if (candidate->empty() || s.system_misses.count(*candidate)) continue;
        const auto row = systemTimeZoneSpecRow(*candidate);
        if (!row.empty() && loadRow(s, row)) {
            if (auto rules = s.db.time_zone_from_region(*candidate)) return rules;
        }
        if (s.system_misses.size() < kMaxSystemMisses) s.system_misses.insert(*candidate);
    }
    return nullptr;
}

// Resolutions this thread made, valid while the database's generation stays.
// Only zones found are kept: an identifier nothing resolves is asked again,
// as a provider may serve it later. Each thread hands out copies of its own
// of the database's zones (one per zone), so that threads building values in
// the same zone do not all write the reference count of one object.
struct ThreadCache {
    std::uint64_t generation = 0;
    std::unordered_map<std::string, TimeZoneRules> zones;       // identifier -> this thread's copy
    std::unordered_map<const void*, TimeZoneRules> copies;      // database zone -> this thread's copy
};

TimeZoneRules threadCopy(ThreadCache& cache, const TimeZoneRules& stored) {
    auto& copy = cache.copies[stored.get()];
    if (!copy) copy = static_cast<const ZoneRules&>(*stored).clone();
    return copy;
}

TimeZoneRules resolveRules(const std::string& tzid) {
    thread_local ThreadCache cache;
    ZoneState& s = state();
    const auto generation = s.generation.load(std::memory_order_acquire);
    if (cache.generation != generation || cache.copies.size() >= kMaxThreadCacheEntries) {
        cache.zones.clear();
        cache.copies.clear();
        cache.generation = generation;
    }
    if (const auto found = cache.zones.find(tzid); found != cache.zones.end()) return found->second;

    TimeZoneRules rules;
    {
        std::shared_lock lock(s.mutex);
        rules = lookupStored(s, tzid);
    }
    if (!rules) {
        std::unique_lock lock(s.mutex);
        rules = resolveLocked(s, tzid);
    }
    if (!rules) return rules;
    if (cache.zones.size() >= kMaxThreadCacheEntries) cache.zones.clear();
    auto copy = threadCopy(cache, rules);
    cache.zones.emplace(tzid, copy);
    return copy;
}

}  // namespace

void registerTimeZoneInfoProvider(TimerZoneInfoProvider* provider) {
    if (!provider) return;
    ZoneState& s = state();
    std::unique_lock lock(s.mutex);
    s.providers.push_back(provider);
}

void unregisterTimeZoneInfoProvider(TimerZoneInfoProvider* provider) {
    ZoneState& s = state();
    std::unique_lock lock(s.mutex);
    const auto found = std::find(s.providers.begin(), s.providers.end(), provider);
    if (found != s.providers.end()) s.providers.erase(found);
}

std::string querytimeZoneInfo(const std::string& tzid) {
    ZoneState& s = state();
    std::unique_lock lock(s.mutex);
    return queryProviders(s, tzid);
}

ResolvedTimeZone expectTimeZoneInfo(const std::string& tzid) {
    if (tzid == "UTC") return {};
    std::string id = tzid;
    if (id.empty()) {
        const auto& provider = GlobalNativeImpHolder::sharedInstance()->timezone_provider;
        if (!provider) return {};
        id = provider->CurrentSystemTimeZoneID();
        if (id.empty()) return {};
    }
    auto rules = resolveRules(id);
    return {std::move(id), std::move(rules)};
}

std::size_t timeZoneDatabaseSize() {
    ZoneState& s = state();
    std::shared_lock lock(s.mutex);
    return s.zone_count;
}

}  // namespace zorvel
