/*
 * Offers iCalendar files, kept as private copies in one folder, as system calendars and their
 * events. ImportFile checks a file and stores its copy under a new identifier, which is the file's
 * name without the suffix and the key for all later reads. Refreshes and range queries run as jobs
 * through run, and both get their parsed files from load, which caches them in loaded_. That cache
 * has no lock of its own: it relies on the serial thread running one job at a time. ImportFile
 * works on the caller's thread and touches only files, not the cache.
 */
#include "calendar/system/ics_calendar_source.h"

#include <fcntl.h>
#include <libical/ical.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "driver/util/log_line.h"

namespace wan {

namespace ics_source_detail {

namespace fs = std::filesystem;

constexpr const char* kModule = "IcsCalendarSource";
constexpr const char* kSuffix = ".ics";
// Limits only the part of the identifier taken from the file name; the dash and the random tag
// come on top.
constexpr size_t kMaxStem = 40;
// Occurrences are looked for this far beyond the range on each side, since
// date and floating times are first read as UTC and moved afterwards.
constexpr int64_t kMargin = 2 * 86400;

// Lets a unique_ptr own a parsed tree. Freeing the root frees all components and properties below
// it, so pointers taken from the tree are valid only while the root lives.
struct ComponentFree {
    void operator()(icalcomponent* component) const {
        if (component) icalcomponent_free(component);
    }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The first VCALENDAR of a parsed text (a text of several comes as an XROOT).
icalcomponent* calendarOf(icalcomponent* root) {
    if (!root) return nullptr;
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) return root;
    return icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
}

// Gives an empty Component when libical can make nothing of the text; calendarOf and holdsAnEvent
// accept that null.
Component parse(const std::string& text) {
    return Component(icalparser_parse_string(text.c_str()));
}

bool holdsAnEvent(icalcomponent* root) {
    icalcomponent* calendar = calendarOf(root);
    return calendar && icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT) != nullptr;
}

// The first non-empty X-WR-CALNAME wins. An empty result makes load fall back to a name taken from
// the identifier.
std::string calendarName(icalcomponent* calendar) {
    for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        if (name && std::string(name) == "X-WR-CALNAME") {
            const char* value = icalproperty_get_x(p);
            if (value && *value) return value;
        }
    }
    return {};
}

// Whole-file read of a regular file of at most the limit; false otherwise.
bool readSmallFile(const std::string& path, std::string& text) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    // The size is tested before the read so that a huge file is never loaded, and again on the
    // text afterwards, since the file may have grown in between.
    const auto size = fs::file_size(path, error);
    if (error || size > static_cast<uintmax_t>(IcsCalendarSource::kMaxFileSize)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return text.size() <= static_cast<size_t>(IcsCalendarSource::kMaxFileSize);
}

// Keeps only letters, digits, dashes and underscores, so the result holds no dot or slash and
// cannot lead out of the folder: "Work (2).ics" gives "Work2". A name with nothing left becomes
// "calendar".
std::string stemOf(const std::string& path) {
    std::string stem;
    for (char c : fs::path(path).stem().string()) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_') stem += c;
        if (stem.size() == kMaxStem) break;
    }
    return stem.empty() ? std::string("calendar") : stem;
}

std::string randomTag() {
    std::random_device device;
    // Eight hex digits and the closing zero. The tag has no dash, which lets load cut it off at
    // the last dash.
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(device()));
    return tag;
}

// Writes the text to a new private file beside `target` and renames it
// into place.
bool writePrivately(const std::string& target, const std::string& text) {
    const std::string temporary = target + ".part";
    // O_EXCL refuses a file or link that already has this name, and mode 0600 keeps the copy to
    // its owner from the first byte on.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t written = 0;
    while (written < text.size()) {
        // A write may take only part of the text; the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // Flushed to disk before the rename, so that the final name does not come to stand for a
    // half-written file. Until then the name ends in ".part", which readCalendars does not list.
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Mode 0700 is set only on a folder made here; one that already exists keeps its mode.
bool makePrivateFolder(const std::string& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) {
        fs::create_directories(folder, error);
        if (error) return false;
        ::chmod(folder.c_str(), 0700);
    }
    return fs::is_directory(folder, error);
}

// ---- values handed out

class Calendar final : public zorvel_gen::SystemCalendar {
public:
    // A plain snapshot. Queries use only its identifier and load the file again through it, so a
    // calendar whose file is gone simply yields no events.
    Calendar(std::string identifier, std::string title) : identifier_(std::move(identifier)), title_(std::move(title)) {}
    std::string identifier() override { return identifier_; }
    std::string title() override { return title_; }
    std::string sourceTitle() override { return IcsCalendarSource::kSourceTitle; }

private:
    const std::string identifier_;
    const std::string title_;
};

class Participant final : public zorvel_gen::SystemEventParticipant {
public:
    std::string name() override { return name_; }
    std::string email() override { return email_; }
    int32_t status() override { return status_; }
    int32_t role() override { return role_; }

    std::string name_;
    std::string email_;
    int32_t status_ = 0;
    int32_t role_ = 0;
};

// The frequency numbers are 4 for daily, 5 for weekly, 6 for monthly and 7 for yearly, as ruleOf
// sets them.
class Rule final : public zorvel_gen::SystemRecurrenceRule {
public:
    int32_t frequency() override { return frequency_; }
    int32_t interval() override { return interval_; }
    int32_t firstDayOfTheWeek() override { return firstDay_; }
    std::vector<int32_t> daysOfTheMonth() override { return daysOfTheMonth_; }
    std::vector<int32_t> daysOfTheYear() override { return daysOfTheYear_; }
    std::vector<int32_t> weeksOfTheYear() override { return weeksOfTheYear_; }
    std::vector<int32_t> monthsOfTheYear() override { return monthsOfTheYear_; }

    int32_t frequency_ = 4;
    int32_t interval_ = 1;
    int32_t firstDay_ = 0;
    std::vector<int32_t> daysOfTheMonth_;
    std::vector<int32_t> daysOfTheYear_;
    std::vector<int32_t> weeksOfTheYear_;
    std::vector<int32_t> monthsOfTheYear_;
};

// One occurrence in a queried range, with times in seconds since 1970. Copies made from a template
// share the organizer, attendees and rules through their pointers, so those must not be changed
// once the copies are made.
class Occurrence final : public zorvel_gen::SystemEventInstance {
public:
    int64_t startTime() override { return start_; }
    int64_t endTime() override { return end_; }
    bool isAllDayEvent() override { return allDay_; }
    std::string body() override { return body_; }
    int32_t status() override { return status_; }
    std::string location() override { return location_; }
    std::string subject() override { return subject_; }
    bool isDetached() override { return detached_; }
    // Depends on the organizer's address, not on the organizer object, because participantOf
    // returns an object even when the event names no organizer.
    int32_t type() override { return organizer_ && !organizer_->email_.empty() ? 2 : 1; }
    std::string calendarId() override { return calendarId_; }
    std::shared_ptr<zorvel_gen::SystemEventParticipant> organizer() override { return organizer_; }
    std::vector<std::shared_ptr<zorvel_gen::SystemEventParticipant>> attendees() override { return attendees_; }
    std::vector<std::shared_ptr<zorvel_gen::SystemRecurrenceRule>> recurrences() override { return rules_; }

    int64_t start_ = 0;
    int64_t end_ = 0;
    bool allDay_ = false;
    std::string body_;
    int32_t status_ = 0;
    std::string location_;
    std::string subject_;
    bool detached_ = false;
    std::string calendarId_;
    std::shared_ptr<Participant> organizer_;
    std::vector<std::shared_ptr<zorvel_gen::SystemEventParticipant>> attendees_;
    std::vector<std::shared_ptr<zorvel_gen::SystemRecurrenceRule>> rules_;
};

// ---- reading events

std::string text(const char* value) { return value ? std::string(value) : std::string(); }

// The first 7 characters are compared without regard to case, so "MAILTO:" is accepted as well.
// Any other kind of URI gives an empty string.
std::string mailtoAddress(const char* value) {
    const std::string uri = text(value);
    if (uri.size() < 7) return {};
    std::string scheme = uri.substr(0, 7);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "mailto:" ? uri.substr(7) : std::string();
}

// An event without a status, or with one not listed here, gives 0.
int32_t statusCode(icalproperty_status status) {
    switch (status) {
        case ICAL_STATUS_CONFIRMED: return 2;
        case ICAL_STATUS_TENTATIVE: return 4;
        case ICAL_STATUS_CANCELLED: return 3;
        default: return 0;
    }
}

// A missing parameter and an unknown value are kept apart: the first gives the format's default 1,
// the second gives 0.
int32_t participantStatus(icalproperty* p) {
    icalparameter* parameter = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER);
    if (!parameter) return 1;  // the default of the format: needs action
    switch (icalparameter_get_partstat(parameter)) {
        case ICAL_PARTSTAT_NEEDSACTION: return 1;
        case ICAL_PARTSTAT_ACCEPTED: return 2;
        case ICAL_PARTSTAT_DECLINED: return 3;
        case ICAL_PARTSTAT_TENTATIVE: return 4;
        case ICAL_PARTSTAT_DELEGATED: return 5;
        case ICAL_PARTSTAT_COMPLETED: return 6;
        case ICAL_PARTSTAT_INPROCESS: return 1;
        default: return 0;
    }
}

int32_t participantRole(icalproperty* p) {
    icalparameter* parameter = icalproperty_get_first_parameter(p, ICAL_ROLE_PARAMETER);
    if (!parameter) return 1;  // the default of the format: required
    switch (icalparameter_get_role(parameter)) {
        case ICAL_ROLE_REQPARTICIPANT: return 1;
        case ICAL_ROLE_OPTPARTICIPANT: return 2;
        case ICAL_ROLE_CHAIR: return 3;
        case ICAL_ROLE_NONPARTICIPANT: return 4;
        default: return 0;
    }
}

// Never returns null: without a property it gives an empty participant. An organizer keeps status
// and role at 0, as those are read for attendees only.
std::shared_ptr<Participant> participantOf(icalproperty* p, const char* address, bool organizer) {
    auto out = std::make_shared<Participant>();
    if (!p) return out;
    out->email_ = mailtoAddress(address);
    if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER)) {
        out->name_ = text(icalparameter_get_cn(cn));
    }
    if (!organizer) {
        out->status_ = participantStatus(p);
        out->role_ = participantRole(p);
    }
    return out;
}

// libical fills the unused places of its fixed arrays with ICAL_RECURRENCE_ARRAY_MAX, so the first
// such value ends the list. BYMONTHDAY=1,-1 gives 1 and -1; negative values, which count from the
// end, pass through unchanged.
std::vector<int32_t> listOf(const short* values, int size) {
    std::vector<int32_t> out;
    for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(values[i]);
    return out;
}

std::shared_ptr<Rule> ruleOf(const icalrecurrencetype& r) {
    auto rule = std::make_shared<Rule>();
    switch (r.freq) {
        case ICAL_WEEKLY_RECURRENCE: rule->frequency_ = 5; break;
        case ICAL_MONTHLY_RECURRENCE: rule->frequency_ = 6; break;
        case ICAL_YEARLY_RECURRENCE: rule->frequency_ = 7; break;
        // In practice this is the daily case: expandEvent gives up on events with finer rules
        // before any rule gets here.
        default: rule->frequency_ = 4; break;
    }
    rule->interval_ = r.interval > 0 ? r.interval : 1;
    // libical counts week days from Sunday as 1 to Saturday as 7, so a week starting on Monday
    // gives 2.
    rule->firstDay_ = static_cast<int32_t>(r.week_start);
    rule->daysOfTheMonth_ = listOf(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    rule->daysOfTheYear_ = listOf(r.by_year_day, ICAL_BY_YEARDAY_SIZE);
    rule->weeksOfTheYear_ = listOf(r.by_week_no, ICAL_BY_WEEKNO_SIZE);
    rule->monthsOfTheYear_ = listOf(r.by_month, ICAL_BY_MONTH_SIZE);
    return rule;
}

// What every occurrence of one VEVENT shares.
std::shared_ptr<Occurrence> templateOf(icalcomponent* event, const std::string& calendarId) {
    auto out = std::make_shared<Occurrence>();
    out->calendarId_ = calendarId;
    out->subject_ = text(icalcomponent_get_summary(event));
    out->location_ = text(icalcomponent_get_location(event));
    out->body_ = text(icalcomponent_get_description(event));
    out->status_ = statusCode(icalcomponent_get_status(event));
    icalproperty* organizer = icalcomponent_get_first_property(event, ICAL_ORGANIZER_PROPERTY);
    out->organizer_ = participantOf(organizer, organizer ? icalproperty_get_organizer(organizer) : nullptr, true);
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        out->attendees_.push_back(participantOf(p, icalproperty_get_attendee(p), false));
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        out->rules_.push_back(ruleOf(icalproperty_get_rrule(p)));
    }
    return out;
}

// A moment libical read as UTC that is really a wall time (a date, or a
// time without zone): the same wall time in the system's zone.
int64_t wallToLocal(time_t wall) {
    std::tm parts{};
    gmtime_r(&wall, &parts);
    return zorvel::DateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                            parts.tm_sec, zorvel::DateTime::localTimeZoneName())
        .secSince1970();
}

// A time with a zone or in UTC already names a real moment and must not be moved.
bool isWallTime(const icaltimetype& t) { return t.is_date || (!icaltime_is_utc(t) && t.zone == nullptr); }

struct Spans {
    std::vector<std::pair<time_t, time_t>> spans;
};

// Called by libical once for each occurrence; data is the Spans that expandEvent passed in.
void collectSpan(icalcomponent*, struct icaltime_span* span, void* data) {
    static_cast<Spans*>(data)->spans.emplace_back(span->start, span->end);
}

// The start of an override's RECURRENCE-ID, as the master's occurrence
// starts are computed.
time_t recurrenceIdOf(icalcomponent* event) {
    icalproperty* p = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
    if (!p) return 0;
    const icaltimetype t = icalproperty_get_datetime_with_component(p, event);
    return icaltime_as_timet_with_zone(t, t.zone ? t.zone : icaltimezone_get_utc_timezone());
}

// Appends the occurrences of one VEVENT that touch the range from `from` to `to`. libical does the
// walking, with the rules and exceptions; this code then drops replaced starts, corrects wall
// times and applies the exact range.
void expandEvent(icalcomponent* event, const std::string& calendarId, int64_t from, int64_t to,
                 const std::set<time_t>& moved, bool detached,
                 std::vector<std::shared_ptr<zorvel_gen::SystemEventInstance>>& out) {
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start)) return;
    // Rules of seconds, minutes and hours are walked from their start one
    // step at a time: from an old start that never ends. Calendars repeat
    // by days at the finest, and so do these.
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype_frequency freq = icalproperty_get_rrule(p).freq;
        if (freq == ICAL_SECONDLY_RECURRENCE || freq == ICAL_MINUTELY_RECURRENCE || freq == ICAL_HOURLY_RECURRENCE) {
            LogInfo(kModule, "expand", "", "an event repeating more often than daily is left out");
            return;
        }
    }
    const bool wall = isWallTime(start);
    icaltimezone* utc = icaltimezone_get_utc_timezone();
    Spans found;
    // The wider search is needed because wall times can shift by the zone's offset: 09:00 floating
    // in a zone 14 hours ahead is really 19:00 UTC of the day before. The test on the corrected
    // times below drops what the margin let in.
    icalcomponent_foreach_recurrence(event, icaltime_from_timet_with_zone(static_cast<time_t>(from - kMargin), 0, utc),
                                     icaltime_from_timet_with_zone(static_cast<time_t>(to + kMargin), 0, utc),
                                     collectSpan, &found);
    if (found.spans.empty()) return;
    const auto shared = templateOf(event, calendarId);
    for (const auto& [s, e] : found.spans) {
        // An occurrence that an override of the same event replaces.
        if (!detached && moved.count(s) != 0) continue;
        int64_t begin = wall ? wallToLocal(s) : static_cast<int64_t>(s);
        int64_t end = wall ? wallToLocal(e) : static_cast<int64_t>(e);
        // An end before its start is raised to the start, giving an occurrence of no length.
        if (end < begin) end = begin;
        // For a range of 1000 to 2000, an event from 500 to 1000 is dropped since it has ended,
        // and one starting at 2000 is too late. The first test keeps an event of no length at
        // exactly 1000, which the second would lose.
        if (!(begin == from || (end > from && begin < to))) continue;
        auto one = std::make_shared<Occurrence>(*shared);
        one->start_ = begin;
        one->end_ = end;
        one->allDay_ = start.is_date != 0;
        one->detached_ = detached;
        out.push_back(std::move(one));
    }
}

}  // namespace ics_source_detail

// A parsed file with the time and size it had, by which load tells whether it has changed.
struct IcsCalendarSource::Loaded {
    std::filesystem::file_time_type modified;
    uintmax_t size = 0;
    std::string title;
    ics_source_detail::Component root;
};

// Empty when there is no file manager or home folder. ImportFile then refuses to import, and
// readCalendars finds nothing to list.
std::string IcsCalendarSource::DefaultFolder() {
    auto manager = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    const std::string home = manager ? manager->HomeDir() : std::string();
    return home.empty() ? std::string() : home + "/" + kFolderName;
}

// The thread factory must be set before this runs; otherwise thread_ stays null and every job runs
// directly on its caller's thread.
IcsCalendarSource::IcsCalendarSource(std::string folder, bool accessGranted)
    : folder_(std::move(folder)), granted_(accessGranted) {
    if (auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load()) {
        thread_ = factory->CreateThread("SystemCalendars", zorvel_gen::ThreadType::SERIAL);
    }
}

IcsCalendarSource::~IcsCalendarSource() = default;

void IcsCalendarSource::run(std::function<void()> job) {
    if (thread_) {
        thread_->DispatchAsync(job);
    } else {
        job();
    }
}

// Returns the new calendar's identifier, or an empty string on failure. The text is parsed before
// anything is written, so a file without events leaves no copy behind. What is stored is the text
// as read, not libical's rendering of it.
std::string IcsCalendarSource::ImportFile(const std::string& path) {
    namespace d = ics_source_detail;
    std::string text;
    if (folder_.empty() || !d::readSmallFile(path, text)) {
        LogError(d::kModule, "ImportFile", "", "not a readable calendar file of at most 16 MiB");
        return {};
    }
    const auto root = d::parse(text);
    if (!d::holdsAnEvent(root.get())) {
        LogError(d::kModule, "ImportFile", "", "the file holds no calendar event");
        return {};
    }
    if (!d::makePrivateFolder(folder_)) {
        LogError(d::kModule, "ImportFile", "", "no folder for imported calendars");
        return {};
    }
    // Another tag is tried only when the name is taken. A failed write ends the loop, as a new
    // name would not help.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string identifier = d::stemOf(path) + "-" + d::randomTag();
        const std::string target = folder_ + "/" + identifier + d::kSuffix;
        std::error_code error;
        if (std::filesystem::exists(target, error)) continue;
        if (!d::writePrivately(target, text)) break;
        LogInfo(d::kModule, "ImportFile", "", "imported calendar %s", identifier.c_str());
        return identifier;
    }
    LogError(d::kModule, "ImportFile", "", "the copy could not be written");
    return {};
}

// Returns the cached parse while the file's time and size are unchanged, and otherwise reads it
// again. Null when the file is gone, unreadable or holds no calendar.
std::shared_ptr<IcsCalendarSource::Loaded> IcsCalendarSource::load(const std::string& identifier) {
    namespace d = ics_source_detail;
    namespace fs = std::filesystem;
    const std::string path = folder_ + "/" + identifier + d::kSuffix;
    std::error_code error;
    // Taken before the read: if the file changes in between, the stored time is the older one, and
    // the next call reads the file again.
    const auto modified = fs::last_write_time(path, error);
    const auto size = error ? 0 : fs::file_size(path, error);
    if (error) {
        loaded_.erase(identifier);
        return nullptr;
    }
    auto it = loaded_.find(identifier);
    if (it != loaded_.end() && it->second->modified == modified && it->second->size == size) return it->second;
    std::string text;
    if (!d::readSmallFile(path, text)) return nullptr;
    auto loaded = std::make_shared<Loaded>();
    loaded->modified = modified;
    loaded->size = size;
    loaded->root = d::parse(text);
    icalcomponent* calendar = d::calendarOf(loaded->root.get());
    if (!calendar) return nullptr;
    loaded->title = d::calendarName(calendar);
    if (loaded->title.empty()) {
        // The name the file had: the identifier without its random tag.
        const auto dash = identifier.rfind('-');
        // "team-a-0f3c9a1b" gives "team-a": only the last dash is cut, since the file name may
        // have dashes of its own.
        loaded->title = dash == std::string::npos ? identifier : identifier.substr(0, dash);
    }
    loaded_[identifier] = loaded;
    return loaded;
}

std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>> IcsCalendarSource::readCalendars() {
    namespace d = ics_source_detail;
    std::vector<std::string> identifiers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        // The error code given to directory_iterator turns a missing folder into an empty listing
        // instead of an exception.
        if (!entry.is_regular_file(error) || entry.path().extension() != d::kSuffix) continue;
        identifiers.push_back(entry.path().stem().string());
    }
    // A folder is listed in no fixed order; sorting gives the same order at every refresh.
    std::sort(identifiers.begin(), identifiers.end());
    std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>> out;
    for (const auto& identifier : identifiers) {
        if (auto loaded = load(identifier)) out.push_back(std::make_shared<d::Calendar>(identifier, loaded->title));
    }
    return out;
}

// Goes through each file's events twice, because an override may stand before or after its series.
// With a daily 09:00 event whose 3 June is moved to 11:00, the first pass notes 3 June 09:00; in
// the second the series skips that start and the override adds 11:00 as detached.
std::vector<std::shared_ptr<zorvel_gen::SystemEventInstance>> IcsCalendarSource::expand(
    int64_t start, int64_t end, const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>& calendars) {
    namespace d = ics_source_detail;
    std::vector<std::shared_ptr<zorvel_gen::SystemEventInstance>> out;
    for (const auto& calendar : calendars) {
        if (!calendar) continue;
        const std::string identifier = calendar->identifier();
        // Held for the whole turn of the loop, as root and the event pointers below belong to its
        // tree.
        auto loaded = load(identifier);
        icalcomponent* root = loaded ? d::calendarOf(loaded->root.get()) : nullptr;
        if (!root) continue;
        // The starts each event's overrides (RECURRENCE-ID) take away from
        // its series, by UID.
        std::map<std::string, std::set<time_t>> moved;
        for (icalcomponent* e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
            if (const time_t at = d::recurrenceIdOf(e); at != 0) moved[d::text(icalcomponent_get_uid(e))].insert(at);
        }
        // Stands in for events without overrides, so that expandEvent can take a reference in
        // either case.
        static const std::set<time_t> none;
        for (icalcomponent* e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
            const bool detached = d::recurrenceIdOf(e) != 0;
            const auto it = moved.find(d::text(icalcomponent_get_uid(e)));
            d::expandEvent(e, identifier, start, end, it == moved.end() ? none : it->second, detached, out);
        }
    }
    return out;
}

void IcsCalendarSource::RefreshCalendarSource(const std::shared_ptr<zorvel_gen::SystemCalendarsCallback>& callback) {
    // While one refresh is waiting or running, a further one returns at once and its callback is
    // not called.
    if (fetching_.exchange(true)) return;
    // The job does not keep the source alive. The source must itself be owned by a shared_ptr, or
    // the weak pointer is empty and the job finds nothing to work on.
    std::weak_ptr<IcsCalendarSource> weak = weak_from_this();
    run([weak, callback] {
        auto self = weak.lock();
        if (!self) return;
        std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>> calendars;
        // Access is looked at when the job runs, not when it was asked for. Without it the
        // callback still gets an answer, an empty list.
        if (self->granted_.load()) calendars = self->readCalendars();
        LogInfo(ics_source_detail::kModule, "RefreshCalendarSource", "", "%d calendars (access %s)",
                static_cast<int>(calendars.size()), self->granted_.load() ? "granted" : "refused");
        // Cleared before the answer, so that whoever hears it may refresh.
        self->fetching_ = false;
        if (callback) callback->call(calendars);
    });
}

void IcsCalendarSource::QueryInstanceAtRange(int64_t start, int64_t end,
                                             const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>& calendars,
                                             const std::shared_ptr<zorvel_gen::SystemEventInstancesCallback>& callback) {
    std::weak_ptr<IcsCalendarSource> weak = weak_from_this();
    // Unlike a refresh, each query is run and its callback is called even when the source is gone
    // by then, with an empty list. The calendars are captured by value, so the caller's list need
    // not outlive the call.
    run([weak, start, end, calendars, callback] {
        auto self = weak.lock();
        std::vector<std::shared_ptr<zorvel_gen::SystemEventInstance>> found;
        if (self && self->granted_.load()) found = self->expand(start, end, calendars);
        if (callback) callback->call(found);
    });
}

}  // namespace wan
