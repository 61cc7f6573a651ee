/*
 * Does the interface's date work with ICU: calendar fields, arithmetic, bounds, differences,
 * comparisons and display texts. Calendars, formatters and looked-up patterns come from a
 * per-thread cache, which is emptied when the interface environment's generation changes. Calendar
 * work turns a Date into milliseconds, sets a shared calendar to it, reads or moves fields and
 * turns the result back into a UTC date. The Gregorian and the user's calendar can be the same
 * object, so one date's fields must be copied out before another date is loaded.
 */
#include "Infrastructure/Category/nsdate_zorvel.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QTimeZone>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/ui_env.h"

namespace kvm::date {

namespace {

constexpr int64_t kDaySeconds = 86400;

UDate toUDate(const Date& d) { return static_cast<UDate>(d.toMSecsSinceEpoch()); }
// UDate is a double, so it is rounded to the nearest millisecond. The date is tagged UTC, so its
// own fields are not those of the user's zone.
Date fromUDate(UDate u) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(u)), Qt::UTC); }

// Both string types hold UTF-16, so the units are copied as they stand, with the length given
// rather than a terminator.
icu::UnicodeString toIcu(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), static_cast<int32_t>(s.size()));
}
QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// ICU takes 32-bit amounts. A larger count stops at the limit instead of wrapping round, so
// 3000000000 becomes 2147483647.
int32_t clampToInt32(int64_t n) {
    if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(n);
}

// Which morning and afternoon texts a formatter uses: its locale's, or the Chinese pair that
// formatter() sets.
enum class Symbols { Locale, ChineseAmPm };

// What a thread has made for the values in force: calendars by first
// weekday, formatters by pattern, locale and symbols, and the texts of the
// keys the display rules look up. Making an ICU calendar or formatter (its
// zone most of all) costs far more than the question asked of it. All of
// it is dropped when other values come into force. Each use sets the time
// it needs, so no setting leaks from one call into the next.
struct ThreadCache {
    // The environment generation the cache was filled for; threadCache() compares it on every
    // call.
    uint64_t generation = 0;
    // Shared ownership keeps these values alive on this thread even after others come into force.
    std::shared_ptr<const UiEnv> env;
    // Indexed directly by first weekday, 1 for Sunday to 7 for Saturday; slot 0 stays empty.
    std::array<std::unique_ptr<icu::Calendar>, 8> calendars;
    // The owning pointers keep a formatter's address fixed while the map grows, which
    // lastFormatter and sessionFormats rely on.
    std::unordered_map<QString, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    std::unordered_map<QString, QString> texts;
    icu::Locale preferred;
    icu::Locale machine;
    // Today in the user's calendar: [from, to), its start and its year.
    UDate todayFrom = 0, todayTo = 0, todayStart = 0;
    int32_t todayYear = 0;
    // The start of this year and of the next, renewed together with today's bounds.
    UDate yearFrom = 0, yearTo = 0;
    // The formatter asked for last, found again without a lookup.
    QString lastPattern;
    // Compared by address, not by text. The two locales live in this cache, so their name pointers
    // hold until it is next emptied.
    const char* lastLocale = nullptr;
    Symbols lastSymbols = Symbols::Locale;
    icu::SimpleDateFormat* lastFormatter = nullptr;
    // The session list's three row formats (time, month and day, full
    // date), found once: a row time is asked for every row of a list, and
    // the lookups of the key and the formatter cost as much as the rest.
    std::array<icu::SimpleDateFormat*, 3> sessionFormats{};
    // The date text of the local day [from, to) asked for last: the rows of
    // a list come in date order, many to a day, and a date format names
    // the day alone.
    UDate sessionDayFrom = 0, sessionDayTo = 0;
    // The form the text was made in: 1 for month and day, 2 for the full date.
    size_t sessionDayFormat = 0;
    QString sessionDayText;
};

// Gives this thread's cache, emptied first if the environment has changed since the last call. A
// later call may empty it again, so pointers and references into it must not be kept from one use
// to the next.
ThreadCache& threadCache() {
    thread_local ThreadCache cache;
    // Read before the values: if a change lands between the two reads, the older number is stored
    // and the next call reloads.
    const uint64_t generation = uiEnvGeneration();
    if (cache.generation != generation) {
        cache.generation = generation;
        std::shared_ptr<const UiEnv> env = uiEnvPtr();
        for (auto& calendar : cache.calendars) calendar.reset();
        cache.formatters.clear();
        cache.texts.clear();
        // An empty interval contains no moment, so today() works out its bounds again.
        cache.todayFrom = cache.todayTo = 0;
        const QString language = wan_preferredLanguage(env->languages);
        cache.preferred = language == QLatin1String("zh-Hans")   ? icu::Locale("zh_Hans")
                          : language == QLatin1String("zh-Hant") ? icu::Locale("zh_Hant")
                                                                 : icu::Locale("en");
        cache.machine = icu::Locale(env->regionLocale.toStdString().c_str());
        cache.env = std::move(env);
        // This pointer and the session formats point into the map cleared above, so they have to
        // go with it.
        cache.lastFormatter = nullptr;
        cache.sessionFormats.fill(nullptr);
        cache.sessionDayFrom = cache.sessionDayTo = 0;
    }
    return cache;
}

// The caller owns the zone and passes it to an ICU calendar, which adopts it. An id ICU does not
// know gives a zone that behaves as GMT, not null.
icu::TimeZone* newZone(const UiEnv& env) {
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(env.zone.toStdString()));
}

// Expects 1 to 7, the index of the slot. The calendar still holds the time of its last use, so a
// caller sets the time before reading a field.
icu::Calendar& calendarFor(int firstWeekday) {
    ThreadCache& cache = threadCache();
    auto& slot = cache.calendars[static_cast<size_t>(firstWeekday)];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        // The root locale brings in no regional habits; the two settings below decide how weeks
        // are counted.
        slot = std::make_unique<icu::GregorianCalendar>(newZone(*cache.env), icu::Locale::getRoot(), status);
        slot->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday));
        // The week that holds the 1st is row 1 of the month, even when a single day of it falls in
        // that month.
        slot->setMinimalDaysInFirstWeek(1);
    }
    return *slot;
}

// A text of the key looked up once per thread and values in force.
const QString& cachedLocalized(const QString& key) {
    ThreadCache& cache = threadCache();
    auto found = cache.texts.find(key);
    // Entries do not move when others are added, so the returned reference lasts until the cache
    // is emptied.
    if (found == cache.texts.end()) found = cache.texts.emplace(key, localized(key)).first;
    return found->second;
}

// The shared Gregorian calendar (weeks from Sunday) and the user's calendar.
icu::Calendar& gregorian() { return calendarFor(1); }
// A first weekday outside 1 to 7 falls back to Sunday. When it is Sunday, this is the same object
// that gregorian() gives.
icu::Calendar& current() {
    const int first = threadCache().env->firstWeekday;
    return calendarFor(first >= 1 && first <= 7 ? first : 1);
}

// ICU counts months from 0, so March is read as 2 and returned as 3; other fields are returned as
// they are.
int32_t field(icu::Calendar& cal, const Date& d, UCalendarDateFields f) {
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toUDate(d), status);
    const int32_t value = cal.get(f, status);
    return f == UCAL_MONTH ? value + 1 : value;
}

// Fields copied out of a calendar, months from 1, so the calendar can be set to another date while
// they are still in use.
struct Ymdhms {
    int32_t year, month, day, hour, minute, second;
};

Ymdhms fields(icu::Calendar& cal, const Date& d) {
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toUDate(d), status);
    return {cal.get(UCAL_YEAR, status), cal.get(UCAL_MONTH, status) + 1, cal.get(UCAL_DATE, status),
            cal.get(UCAL_HOUR_OF_DAY, status), cal.get(UCAL_MINUTE, status), cal.get(UCAL_SECOND, status)};
}

// The date of those fields; fields beyond their range carry over.
Date build(icu::Calendar& cal, int64_t year, int64_t month, int64_t day, int64_t hour = 0, int64_t minute = 0,
           int64_t second = 0, int64_t millisecond = 0) {
    // Months come in from 1 and go to ICU from 0. Day 32 of January lands on 1 February and day 0
    // on 31 December; callers use this to step across month ends.
    UErrorCode status = U_ZERO_ERROR;
    // Drops the fields of the previous use, which could otherwise take part in the new date.
    cal.clear();
    cal.set(clampToInt32(year), clampToInt32(month - 1), clampToInt32(day), clampToInt32(hour), clampToInt32(minute),
            clampToInt32(second));
    cal.set(UCAL_MILLISECOND, clampToInt32(millisecond));
    return fromUDate(cal.getTime(status));
}

// ICU keeps a month step within the target month: 31 January plus one month is 28 or 29 February.
// Steps of days and longer keep the clock time across a daylight-saving change, while hours and
// shorter units are elapsed time.
Date add(icu::Calendar& cal, const Date& d, UCalendarDateFields f, int64_t n) {
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toUDate(d), status);
    cal.add(f, clampToInt32(n), status);
    return fromUDate(cal.getTime(status));
}

// The count of whole units from `from` to `to` (negative backwards).
int64_t difference(icu::Calendar& cal, const Date& from, const Date& to, UCalendarDateFields f) {
    // The calendar is moved by the units it counts, so the start is set anew for each call. From 1
    // March 22:00 to 2 March 01:00 is 0 days, as no full day has passed.
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toUDate(from), status);
    return cal.fieldDifference(toUDate(to), f, status);
}

// 00:00 of the date's day: the date less its time of day, unless the
// zone's offset changed since midnight (a daylight-saving day), where the
// day is rebuilt from its fields.
UDate startOfDay(icu::Calendar& cal, UDate u) {
    constexpr double kDayMs = 86400000.0;
    UErrorCode status = U_ZERO_ERROR;
    const icu::TimeZone& zone = cal.getTimeZone();
    int32_t raw = 0, dst = 0;
    zone.getOffset(u, false, raw, dst, status);
    const int32_t offset = raw + dst;
    // Shifts to local time, cuts to a whole day and shifts back. At UTC+8, 20:00 UTC on 1 January
    // is 04:00 on the 2nd, whose midnight is 16:00 UTC on the 1st. Rounding down, not toward zero,
    // keeps this right before 1970.
    const UDate candidate = std::floor((u + offset) / kDayMs) * kDayMs - offset;
    // The offset at the midnight found must equal the one used for the cut; otherwise the result
    // would be off by the difference.
    zone.getOffset(candidate, false, raw, dst, status);
    if (U_SUCCESS(status) && raw + dst == offset) return candidate;
    cal.setTime(u, status);
    const int32_t y = cal.get(UCAL_YEAR, status), m = cal.get(UCAL_MONTH, status), day = cal.get(UCAL_DATE, status);
    cal.clear();
    cal.set(y, m, day, 0, 0, 0);
    return cal.getTime(status);
}

Date startOfDay(icu::Calendar& cal, const Date& d) { return fromUDate(startOfDay(cal, toUDate(d))); }

// Today's bounds, kept while the clock stays within the day.
const ThreadCache& today();

const icu::Locale& preferredLocale() { return threadCache().preferred; }
const icu::Locale& machineLocale() { return threadCache().machine; }

// Finds or makes the formatter for a pattern, locale and symbols, trying the last one first so
// that a repeated request builds no key. The cache owns the result.
icu::SimpleDateFormat& formatter(const QString& pattern, const icu::Locale& locale,
                                 Symbols symbols = Symbols::Locale) {
    ThreadCache& cache = threadCache();
    if (cache.lastFormatter && cache.lastLocale == locale.getName() && cache.lastSymbols == symbols &&
        cache.lastPattern == pattern) {
        return *cache.lastFormatter;
    }
    QString key = pattern;
    // The separator keeps a pattern and a locale name from running together into the key of
    // another pair.
    key += QChar(0x1F);
    key += QLatin1String(locale.getName());
    if (symbols == Symbols::ChineseAmPm) key += QLatin1String("\x1f" "cn");
    auto& slot = cache.formatters[key];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), locale, status);
        if (U_FAILURE(status)) {
            // A pattern ICU refuses formats as its literal text.
            status = U_ZERO_ERROR;
            // Quotes inside the pattern are doubled, as a single one would end the literal text
            // early.
            slot = std::make_unique<icu::SimpleDateFormat>(
                toIcu(QLatin1Char('\'') + QString(pattern).replace(QLatin1Char('\''), QLatin1String("''")) +
                      QLatin1Char('\'')),
                locale, status);
        }
        // Always the Gregorian calendar, whatever calendar the locale prefers.
        slot->adoptCalendar(new icu::GregorianCalendar(newZone(*cache.env), locale, status));
        if (symbols == Symbols::ChineseAmPm) {
            // ICU hands out the symbols read-only, so a copy is changed and the formatter then
            // takes ownership of it.
            auto* chineseSymbols = new icu::DateFormatSymbols(*slot->getDateFormatSymbols());
            const icu::UnicodeString amPm[] = {icu::UnicodeString::fromUTF8("上午"), icu::UnicodeString::fromUTF8("下午")};
            chineseSymbols->setAmPmStrings(amPm, 2);
            slot->adoptDateFormatSymbols(chineseSymbols);
        }
    }
    cache.lastPattern = pattern;
    cache.lastLocale = locale.getName();
    cache.lastSymbols = symbols;
    cache.lastFormatter = slot.get();
    return *slot;
}

QString format(const Date& d, const QString& pattern, const icu::Locale& locale, Symbols symbols = Symbols::Locale) {
    icu::UnicodeString out;
    formatter(pattern, locale, symbols).format(toUDate(d), out);
    return fromIcu(out);
}

std::optional<Date> parse(const QString& text, const QString& pattern, const icu::Locale& locale) {
    icu::SimpleDateFormat& f = formatter(pattern, locale);
    UErrorCode status = U_ZERO_ERROR;
    // Strict reading refuses a field out of range, such as month 13, instead of carrying it over.
    f.setLenient(false);
    const UDate parsed = f.parse(toIcu(text), status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(parsed);
}

// A date reduced through its text in a pattern and parsed back (machine
// locale): what remains is the instant those fields name.
Date reduceThroughText(const Date& d, const QString& pattern, const QString& suffix = QString(),
                       const QString& parsePattern = QString()) {
    // With yyyy-MM, 17 March 2024 at 09:30 becomes "2024-03" and comes back as 1 March at 00:00,
    // since fields the text lacks take their defaults. If the text cannot be read back, the date
    // is returned unchanged.
    const icu::Locale& locale = machineLocale();
    const QString text = format(d, pattern, locale) + suffix;
    return parse(text, parsePattern.isEmpty() ? pattern : parsePattern, locale).value_or(d);
}

// Cuts toward zero, so half a second before 1970 counts as 0.
int64_t wholeSeconds(const Date& d) { return static_cast<int64_t>(std::trunc(d.toMSecsSinceEpoch() / 1000.0)); }

QString fromKeys(int64_t index, std::initializer_list<const char*> keys, bool localizedKeys) {
    // The index counts from 1, as months and weekdays do; one outside the list gives a null
    // string.
    if (index < 1 || index > static_cast<int64_t>(keys.size())) return QString();
    const QString text = QString::fromUtf8(keys.begin()[index - 1]);
    return localizedKeys ? localized(text) : text;
}

}  // namespace

// The methods here take the current time from this one, so a clock set in the environment governs
// them together.
Date now() {
    const UiEnv& env = *threadCache().env;
    return env.now ? env.now() : QDateTime::currentDateTimeUtc();
}

// Components and calendar facts.

Components dateComponents(const Date& d, unsigned units) {
    icu::Calendar& cal = current();
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toUDate(d), status);
    // Units not asked for keep the values a new Components starts with.
    Components c;
    if (units & UnitYear) c.year = cal.get(UCAL_YEAR, status);
    if (units & UnitMonth) c.month = cal.get(UCAL_MONTH, status) + 1;
    if (units & UnitDay) c.day = cal.get(UCAL_DATE, status);
    if (units & UnitHour) c.hour = cal.get(UCAL_HOUR_OF_DAY, status);
    if (units & UnitMinute) c.minute = cal.get(UCAL_MINUTE, status);
    if (units & UnitSecond) c.second = cal.get(UCAL_SECOND, status);
    if (units & UnitWeekday) c.weekday = cal.get(UCAL_DAY_OF_WEEK, status);
    // The row depends on which day starts the week, so it has to come from the user's calendar.
    if (units & UnitWeekOfMonth) c.weekOfMonth = cal.get(UCAL_WEEK_OF_MONTH, status);
    return c;
}
Components dateComponentsDate(const Date& d) { return dateComponents(d, UnitYear | UnitMonth | UnitDay); }

// These read the user's calendar and the signed group below the Gregorian one. The two have the
// same zone and can differ in the first weekday alone, so dates and clock fields agree.
uint64_t getYear(const Date& d) { return static_cast<uint64_t>(field(current(), d, UCAL_YEAR)); }
uint64_t getMonth(const Date& d) { return static_cast<uint64_t>(field(current(), d, UCAL_MONTH)); }
uint64_t getDay(const Date& d) { return static_cast<uint64_t>(field(current(), d, UCAL_DATE)); }
int32_t getHour(const Date& d) { return field(current(), d, UCAL_HOUR_OF_DAY); }
int32_t getMinute(const Date& d) { return field(current(), d, UCAL_MINUTE); }
int64_t year(const Date& d) { return field(gregorian(), d, UCAL_YEAR); }
int64_t month(const Date& d) { return field(gregorian(), d, UCAL_MONTH); }
int64_t day(const Date& d) { return field(gregorian(), d, UCAL_DATE); }
int64_t hour(const Date& d) { return field(gregorian(), d, UCAL_HOUR_OF_DAY); }
int64_t minute(const Date& d) { return field(gregorian(), d, UCAL_MINUTE); }
int64_t second(const Date& d) { return field(gregorian(), d, UCAL_SECOND); }
// 1 for Sunday to 7 for Saturday, whatever day the user's week starts on.
uint64_t weekday(const Date& d) { return static_cast<uint64_t>(field(current(), d, UCAL_DAY_OF_WEEK)); }

int64_t weekdayIfWeekStartAt(const Date& d, int64_t firstWeekday) {
    const int64_t w = static_cast<int64_t>(weekday(d));
    // Adding 7 keeps the remainder from being negative: a Sunday (1) in a week from Monday (2)
    // gives -1, then 6, and so position 7.
    return ((w - firstWeekday) % 7 + 7) % 7 + 1;
}

int64_t numberOfDaysOfMonth(const Date& d) {
    icu::Calendar& cal = gregorian();
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toUDate(d), status);
    // The length of this very month, so 29 for February 2024.
    return cal.getActualMaximum(UCAL_DATE, status);
}

int64_t weekdayInFirstDayOfMonth(const Date& d) {
    icu::Calendar& cal = gregorian();
    const Ymdhms f = fields(cal, d);
    // The first of the month is built before field() sets the calendar again, so one calendar can
    // serve both steps.
    return field(cal, build(cal, f.year, f.month, 1), UCAL_DAY_OF_WEEK);
}

bool isThisYear(const Date& d) {
    const ThreadCache& day = today();
    const UDate u = toUDate(d);
    return u >= day.yearFrom && u < day.yearTo;
}

int32_t getWeekOfYear(const Date& d) {
    // Counts back from the Saturday of the date's week until a Saturday falls in another year. For
    // 10 January 2024 that Saturday is the 13th; the 6th is still in 2024 and 30 December is not,
    // so the result is 2.
    const uint64_t y = getYear(d);
    const Date end = endOfWeek(d);
    int32_t steps = 0;
    // A year has at most 54 week rows; the bound only guards the loop.
    while (steps < 60) {
        ++steps;
        if (getYear(dateAfterDay(end, -7 * steps)) != y) break;
    }
    return steps;
}

// Minutes elapsed since midnight, with fractions. On a day when the clock changes this differs
// from the clock reading.
double minuteOffset(const Date& d) { return dateOfStartOfDay(d).msecsTo(d) / 60000.0; }
int64_t timeIntervalsSinceSelfDay(const Date& d) { return dateOfStartOfDay(d).msecsTo(d) / 1000; }

bool hasThisDayIndex(const Date& d, int64_t n) {
    const int64_t days = numberOfDaysOfMonth(d);
    return -days <= n && n <= days;
}

// How far a weekday lies into a week that starts at weekStart: 1 in a week from 2 is -1, so 6.
// Both are expected within 1 to 7, as 7 is added once at most.
int64_t daysIntervalsFromWeekday(int64_t weekday, int64_t weekStart) {
    const int64_t n = weekday - weekStart;
    return n < 0 ? n + 7 : n;
}

// Arithmetic.

Date tomorrow(const Date& d) {
    icu::Calendar& cal = current();
    const Ymdhms f = fields(cal, d);
    // Gives 00:00 of the next day; a day number past the month's end carries into the next month.
    return build(cal, f.year, f.month, f.day + 1);
}

Date nextMonday(const Date& d) {
    icu::Calendar& cal = current();
    const Ymdhms f = fields(cal, d);
    const int64_t w = field(cal, d, UCAL_DAY_OF_WEEK);
    // Monday is weekday 2: a Sunday (1) adds 8 % 7 = 1 and a Saturday (7) adds 2. A Monday adds 0
    // and so gives its own 00:00.
    return build(cal, f.year, f.month, f.day + (9 - w) % 7);
}

Date dateMonthStart(const Date& d) {
    icu::Calendar& cal = current();
    const Ymdhms f = fields(cal, d);
    return build(cal, f.year, f.month, 1);
}

Date dateByAddingMonth(const Date& d, int64_t n) { return add(current(), d, UCAL_MONTH, n); }
Date dateByAppendingMonths(const Date& d, int64_t n) { return add(current(), d, UCAL_MONTH, n); }
Date dateAfterDay(const Date& d, int32_t n) { return add(current(), d, UCAL_DATE, n); }
Date dateAfterMinute(const Date& d, int32_t n) { return add(current(), d, UCAL_MINUTE, n); }
Date dateByAppendingYears(const Date& d, int64_t n) { return add(gregorian(), d, UCAL_YEAR, n); }
Date dateByAppendingHours(const Date& d, int64_t n) { return add(gregorian(), d, UCAL_HOUR, n); }
Date dateByAppendingMinutes(const Date& d, int64_t n) { return add(gregorian(), d, UCAL_MINUTE, n); }
Date dateByAppendingSeconds(const Date& d, int64_t n) { return add(gregorian(), d, UCAL_SECOND, n); }
Date dateByAppendingDays(const Date& d, int64_t n) { return n == 0 ? d : add(gregorian(), d, UCAL_DATE, n); }
Date dateByAddingDays(const Date& d, int64_t n) { return add(current(), d, UCAL_DATE, n); }
Date dateBySubtractingDays(const Date& d, int64_t n) { return dateByAddingDays(d, -n); }
Date dateWithDaysFromNow(int64_t n) { return dateByAddingDays(now(), n); }
Date dateWithDaysBeforeNow(int64_t n) { return dateBySubtractingDays(now(), n); }
Date dateTomorrow() { return dateByAddingDays(now(), 1); }
Date dateYesterday() { return dateByAddingDays(now(), -1); }
Date dateWithYear(int64_t year, int64_t month, int64_t day) { return build(gregorian(), year, month, day); }

Date getDateTimeByCombineDayTime(const Date& dayDate, const Date& time) {
    icu::Calendar& cal = current();
    const Ymdhms t = fields(cal, time);
    const Ymdhms f = fields(cal, dayDate);
    // Hour and minute come from the time, the day from the other date; the seconds are set to 0.
    return build(cal, f.year, f.month, f.day, t.hour, t.minute, 0);
}

Date dateBySettingMonthDayToOne(const Date& d) {
    icu::Calendar& cal = gregorian();
    const Ymdhms f = fields(cal, d);
    // The clock time stays, but milliseconds become 0, the default of build().
    return build(cal, f.year, f.month, 1, f.hour, f.minute, f.second);
}

std::optional<Date> dateBySettingMonthDayTo(const Date& d, int64_t n) {
    const int64_t days = numberOfDaysOfMonth(d);
    int64_t target;
    // A positive number counts from the month's start, a negative one from its end: in a month of
    // 30 days -1 gives 30 and -30 gives 1. Zero, or a number beyond the month, gives nothing.
    if (n >= 1 && n <= days) target = n;
    else if (n <= -1 && n >= -days) target = n + days + 1;
    else return std::nullopt;
    icu::Calendar& cal = gregorian();
    const Ymdhms f = fields(cal, d);
    return build(cal, f.year, f.month, target, f.hour, f.minute, f.second);
}

// Moves the instant so that its UTC fields read like the zone's clock: at UTC+8, 02:00 UTC becomes
// 10:00 UTC. The result names another moment, so it is not for further zone-aware work.
Date toLocalTime(const Date& d) { return d.addSecs(QTimeZone(uiEnv().zone).offsetFromUtc(d)); }
Date toGlobalTime(const Date& d) { return d.addSecs(-QTimeZone(uiEnv().zone).offsetFromUtc(d)); }

int64_t adjustTimeIntervalForAllDayEventTimeInterval(double secondsSince1970) {
    const Date instant = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(secondsSince1970 * 1000)), Qt::UTC);
    // Takes the day as UTC names it and gives that day's midnight in the user's zone: at UTC+8,
    // 1704067200 (1 January 2024, 00:00 UTC) becomes 1704038400.
    const QDate utcDay = instant.toUTC().date();
    return wholeSeconds(build(gregorian(), utcDay.year(), utcDay.month(), utcDay.day()));
}

double adjustAlldayEventStartTimeFromLocalZoneToUTC(double secondsSince1970) {
    return secondsSince1970 + QTimeZone(uiEnv().zone).offsetFromUtc(now());
}

// Bounds.

Date beginningOfDay(const Date& d) { return startOfDay(current(), d); }
Date endOfDay(const Date& d) { return beginningOfDay(d).addSecs(kDaySeconds); }
Date dateOfStartOfDay(const Date& d) { return startOfDay(gregorian(), d); }
// The next midnight less one millisecond. The day is added through the calendar, so a day of 23 or
// 25 hours still ends at its own last millisecond.
Date dateOfEndOfDay(const Date& d) { return dateByAddingDays(dateOfStartOfDay(d), 1).addMSecs(-1); }

Date beginningOfWeek(const Date& d) {
    const int64_t w = static_cast<int64_t>(weekday(d));
    // Days since the week began: a Sunday (1) in a week from Monday (2) goes back 6.
    const int64_t back = ((w - uiEnv().firstWeekday) % 7 + 7) % 7;
    return beginningOfDay(dateByAddingDays(d, -back));
}

// The Saturday of a week counted from Sunday, with the clock time kept; the user's first weekday
// plays no part. getWeekOfYear() relies on this.
Date endOfWeek(const Date& d) { return dateByAddingDays(d, 7 - static_cast<int64_t>(weekday(d))); }

Date nearestFirstWeekdayOfDate(const Date& d) {
    icu::Calendar& cal = gregorian();
    const int64_t w = field(cal, d, UCAL_DAY_OF_WEEK);
    const Ymdhms f = fields(cal, d);
    // Goes back to the Sunday on or before the date. A day number below 1 carries into the month
    // before: Wednesday 1 May 2024 gives day -2, which is 28 April.
    return build(cal, f.year, f.month, f.day - (w - 1));
}

Date dateOfStartOfWeek(const Date& d) { return dateOfStartOfDay(nearestFirstWeekdayOfDate(d)); }
Date dateOfEndOfWeek(const Date& d) { return dateOfEndOfDay(dateByAppendingDays(nearestFirstWeekdayOfDate(d), 6)); }

Date weekStartDateIfWeekStartAt(const Date& d, int64_t firstWeekday) {
    // The position is 1 on the week's first day, so that day stays where it is. The clock time is
    // kept.
    return dateByAddingDays(d, -(weekdayIfWeekStartAt(d, firstWeekday) - 1));
}

Date nextWeekStartDateIfWeekStartAt(const Date& d, int64_t firstWeekday) {
    // Position 1 adds 7 days and position 7 adds 1, so the result is a later day even when the
    // date itself starts a week.
    return dateByAddingDays(d, 8 - weekdayIfWeekStartAt(d, firstWeekday));
}

// Keeps the clock time, unlike dateOfStartOfMonth(), which gives 00:00.
Date beginningOfMonth(const Date& d) { return dateAfterDay(d, 1 - static_cast<int32_t>(getDay(d))); }
// One day before the first of the next month, which gets the month's length right without asking
// for it.
Date endOfMonth(const Date& d) { return dateAfterDay(dateByAppendingMonths(beginningOfMonth(d), 1), -1); }

Date dateOfStartOfMonth(const Date& d) {
    icu::Calendar& cal = gregorian();
    const Ymdhms f = fields(cal, d);
    return build(cal, f.year, f.month, 1);
}

Date dateOfEndOfMonth(const Date& d) {
    icu::Calendar& cal = gregorian();
    const int64_t days = numberOfDaysOfMonth(d);
    const Ymdhms f = fields(cal, d);
    return build(cal, f.year, f.month, days);
}

Date dateOfStartOfYear(const Date& d) {
    icu::Calendar& cal = gregorian();
    return build(cal, fields(cal, d).year, 1, 1);
}

// Differences.

namespace {
const ThreadCache& today() {
    icu::Calendar& cal = current();
    ThreadCache& cache = threadCache();
    const UDate n = toUDate(now());
    // Also true when the clock has been set back to before today's start, not just after midnight
    // has passed.
    if (n < cache.todayFrom || n >= cache.todayTo) {
        UErrorCode status = U_ZERO_ERROR;
        cache.todayStart = startOfDay(cal, n);
        // startOfDay() may leave the calendar at another time, so it is set again before it is
        // read and moved.
        cal.setTime(n, status);
        cache.todayYear = cal.get(UCAL_YEAR, status);
        cal.add(UCAL_DATE, 1, status);
        cache.todayFrom = cache.todayStart;
        // Tomorrow's own midnight rather than 24 hours on, so the bound is right for a day of 23
        // or 25 hours too.
        cache.todayTo = startOfDay(cal, cal.getTime(status));
        cal.clear();
        cal.set(cache.todayYear, UCAL_JANUARY, 1, 0, 0, 0);
        cache.yearFrom = cal.getTime(status);
        cal.clear();
        cal.set(cache.todayYear + 1, UCAL_JANUARY, 1, 0, 0, 0);
        cache.yearTo = cal.getTime(status);
    }
    return cache;
}
}  // namespace

uint64_t dayIntervalSinceToday(const Date& d) {
    const UDate todayStart = today().todayStart;
    const auto seconds = static_cast<int64_t>(todayStart - startOfDay(current(), toUDate(d))) / 1000;
    // Whole days between two local midnights, rounded: a day of 23 or 25
    // hours still counts one. A future date reads as a very large count, so
    // no "today" or weekday text is ever shown for it.
    return static_cast<uint64_t>(std::llround(static_cast<double>(seconds) / kDaySeconds));
}

// Counts full days by the clock: yesterday at 23:00, seen at 08:00 today, is 0.
uint64_t daysAgo(const Date& d) { return static_cast<uint64_t>(difference(current(), d, now(), UCAL_DATE)); }

uint64_t daysAgoAgainstMidnight(const Date& d) {
    const Date midnight = reduceThroughText(d, QStringLiteral("yyyy-MM-dd"));
    // Negative for a past day, hence the negative divisor below: from 3 March 10:00 to 2 March
    // 00:00 is -122400 seconds, which gives 1.
    const auto interval = static_cast<int32_t>(std::trunc(now().msecsTo(midnight) / 1000.0));
    return static_cast<uint64_t>(static_cast<int64_t>(interval / -kDaySeconds));
}

int64_t daysIntervalsToDate(const Date& d, const Date& other) { return difference(gregorian(), d, other, UCAL_DATE); }

int64_t monthsIntervalsToDate(const Date& d, const Date& other) {
    icu::Calendar& cal = gregorian();
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toUDate(dateOfStartOfMonth(d)), status);
    // Counting the years moves the calendar on by them, so the months that follow are just the
    // rest. From 20 November 2023 to 3 February 2025 the start is 1 November: 1 year and 3 months
    // make 15. The two calls must keep this order.
    const int64_t years = cal.fieldDifference(toUDate(other), UCAL_YEAR, status);
    const int64_t months = cal.fieldDifference(toUDate(other), UCAL_MONTH, status);
    return years * 12 + months;
}

int64_t yearsIntervalsToDate(const Date& d, const Date& other) {
    // Measured from 1 January, so going forward it counts turns of the year: 31 December 2023 to 1
    // January 2024 is 1.
    return difference(gregorian(), dateOfStartOfYear(d), other, UCAL_YEAR);
}

int64_t monthsBetweenDate(const Date& d, const Date& other) {
    // Both dates fall back to the first of their month, so 31 January to 1 February counts 1.
    const QString pattern = QStringLiteral("yyyy-MM");
    return difference(gregorian(), reduceThroughText(d, pattern), reduceThroughText(other, pattern), UCAL_MONTH);
}

int64_t daysBetweenDate(const Date& d, const Date& other) {
    return (wholeSeconds(dateOfStartOfDay(other)) - wholeSeconds(dateOfStartOfDay(d))) / kDaySeconds;
}

int64_t minutesBetweenDate(const Date& d, const Date& other) {
    // Seconds are cut from both dates first, so 10:00:59 to 10:01:00 counts one minute although
    // one second has passed.
    const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm");
    return difference(gregorian(), reduceThroughText(d, pattern), reduceThroughText(other, pattern), UCAL_MINUTE);
}

int64_t secondsBetweenDate(const Date& d, const Date& other) {
    const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return difference(gregorian(), reduceThroughText(d, pattern), reduceThroughText(other, pattern), UCAL_SECOND);
}

int32_t dayAfterNumWithAnotherDate(const Date& d, const Date& other) {
    // Both days are put at 23:00, so the clock times no longer matter: 1 March 22:00 to 2 March
    // 01:00 is 1, where daysIntervalsToDate() gives 0.
    const QString suffix = QStringLiteral(" 23:00:00");
    const Date a = reduceThroughText(d, dateFormatString(), suffix, dbFormatString());
    const Date b = reduceThroughText(other, dateFormatString(), suffix, dbFormatString());
    return clampToInt32(difference(gregorian(), a, b, UCAL_DATE));
}

int32_t minutesAfterNumWithAnotherDate(const Date& d, const Date& other) {
    return clampToInt32(difference(gregorian(), d, other, UCAL_MINUTE));
}

// Comparisons.

bool isEqualToDateIgnoringTime(const Date& d, const Date& other) {
    icu::Calendar& cal = current();
    const Ymdhms a = fields(cal, d);
    const Ymdhms b = fields(cal, other);
    return a.year == b.year && a.month == b.month && a.day == b.day;
}
bool isToday(const Date& d) { return isEqualToDateIgnoringTime(d, now()); }
bool isTomorrow(const Date& d) { return isEqualToDateIgnoringTime(d, dateTomorrow()); }
bool isYesterday(const Date& d) { return isEqualToDateIgnoringTime(d, dateYesterday()); }

bool isSameWeekAsDate(const Date& d, const Date& other) {
    icu::Calendar& cal = current();
    const int32_t a = field(cal, d, UCAL_WEEK_OF_MONTH);
    const int32_t b = field(cal, other, UCAL_WEEK_OF_MONTH);
    // Row numbers repeat in each month, so the gap of less than seven days (604800 seconds) rules
    // out the same row of another month.
    return a == b && std::llabs(d.msecsTo(other)) < 604800LL * 1000;
}

// Formats.

QString dateFormatString() { return QStringLiteral("yyyy-MM-dd"); }
QString timeFormatString() { return QStringLiteral("HH:mm:ss"); }
QString timestampFormatString() { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }
QString dbFormatString() { return timestampFormatString(); }

// Month and weekday names follow the interface language here; machineFormat() follows the region's
// locale instead.
QString stringWithFormat(const Date& d, const QString& pattern) { return format(d, pattern, preferredLocale()); }
QString string(const Date& d) { return stringWithFormat(d, dbFormatString()); }
std::optional<Date> dateFromString(const QString& text) { return dateFromString(text, dbFormatString()); }
std::optional<Date> dateFromString(const QString& text, const QString& pattern) {
    return parse(text, pattern, preferredLocale());
}

// The two styles carry ICU's own style values. The formatter is made on each call and stays out of
// the cache.
QString stringWithDateStyle(const Date& d, int dateStyle, int timeStyle) {
    std::unique_ptr<icu::DateFormat> f(icu::DateFormat::createDateTimeInstance(
        static_cast<icu::DateFormat::EStyle>(dateStyle), static_cast<icu::DateFormat::EStyle>(timeStyle),
        preferredLocale()));
    if (!f) return QString();
    // A new formatter starts in the default zone, so the user's is set; the formatter takes
    // ownership of it.
    f->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(uiEnv().zone.toStdString())));
    icu::UnicodeString out;
    f->format(toUDate(d), out);
    return fromIcu(out);
}

QString getFormatYearMonthDay(const Date& d) {
    // 5 March 2024 gives 20240305.
    return QString::asprintf("%llu%02llu%02llu", static_cast<unsigned long long>(getYear(d)),
                             static_cast<unsigned long long>(getMonth(d)), static_cast<unsigned long long>(getDay(d)));
}

QString toIMShortDateString(const Date& d) { return toString(d, QStringLiteral("H:mm")); }
QString toIMMiddleDateString(const Date& d) { return QStringLiteral("昨天 ") + toString(d, QStringLiteral("H:mm")); }
QString toIMLongDateString(const Date& d) { return getChinaWeekName(d) + u' ' + toString(d, QStringLiteral("H:mm")); }
QString toIMFullDateString(const Date& d) { return toString(d, QStringLiteral("yyyy年M月d日 H:mm")); }
QString toShortDateString(const Date& d) { return toString(d, QStringLiteral("yyyy-MM-dd")); }
QString toCNShortDateString(const Date& d) { return toString(d, QStringLiteral("yyyy年M月d日")); }
QString toCalendarStartDateString(const Date& d) { return toString(d, QStringLiteral("yyyy-M-d  H:mm")); }
QString toCalendarEndDateString(const Date& d) { return toString(d, QStringLiteral("H:mm")); }
QString toLongDateString(const Date& d) { return toString(d, QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString toFileNameString(const Date& d) { return toString(d, QStringLiteral("yyyyMMddHHmmss")); }

QString getMonthName(const Date& d) {
    return fromKeys(month(d),
                    {"common.date.january", "common.date.februrary", "common.date.march", "common.date.april",
                     "common.date.may", "common.date.june", "common.date.july", "common.date.august",
                     "common.date.september", "common.date.october", "common.date.november", "common.date.december"},
                    true);
}

QString getWeekName(const Date& d) {
    return fromKeys(static_cast<int64_t>(weekday(d)),
                    {"CommonSundayAB", "CommonMondayAB", "CommonTuesdayAB", "CommonWednesdayAB", "CommonThursdayAB",
                     "CommonFridayAB", "CommonSaturdayAB"},
                    true);
}

QString getChinaWeekName(const Date& d) {
    return fromKeys(static_cast<int64_t>(weekday(d)), {"周日", "周一", "周二", "周三", "周四", "周五", "周六"}, false);
}

QString getChinaWeekName2(const Date& d) {
    return fromKeys(static_cast<int64_t>(weekday(d)),
                    {"星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"}, false);
}

QString machineFormat(const Date& d, const QString& pattern) { return format(d, pattern, machineLocale()); }
std::optional<Date> machineParse(const QString& text, const QString& pattern) {
    return parse(text, pattern, machineLocale());
}

// Display texts.

namespace {
QString monthDayOrFullDate(const Date& d) {
    static const QString monthDay = QStringLiteral("MailListSectionHeaderMMDDFormat");
    static const QString fullDate = QStringLiteral("MailListSectionHeaderYYYYMMDDFormat");
    // The looked-up text is a date pattern rather than a finished text, so each language can order
    // day, month and year its own way.
    return format(d, cachedLocalized(isThisYear(d) ? monthDay : fullDate), preferredLocale());
}
QString hourMinute(const Date& d) { return format(d, QStringLiteral("HH:mm"), preferredLocale()); }
}  // namespace

QString descriptionForSessionSection(const Date& d) {
    // The count is unsigned: a future date is a huge number, fails the tests below and gets the
    // date form.
    const uint64_t days = dayIntervalSinceToday(d);
    if (days == 1) return localized(QStringLiteral("MailListSectionHeaderYesterday"));
    if (days == 0) return localized(QStringLiteral("MailListSectionHeaderToday"));
    if (days <= 6) return getWeekName(d);
    return monthDayOrFullDate(d);
}

QString normalDesc(const Date& d) {
    return format(d, localized(QStringLiteral("MailListStandardTimeFormat")), preferredLocale());
}

namespace {
icu::SimpleDateFormat& sessionFormat(size_t which) {
    ThreadCache& cache = threadCache();
    icu::SimpleDateFormat*& slot = cache.sessionFormats[which];
    if (!slot) {
        static const QString monthDay = QStringLiteral("MailListSectionHeaderMMDDFormat");
        static const QString fullDate = QStringLiteral("MailListSectionHeaderYYYYMMDDFormat");
        const QString pattern =
            which == 0 ? QStringLiteral("HH:mm") : cachedLocalized(which == 1 ? monthDay : fullDate);
        // The cache's formatter map owns the target; threadCache() clears this pointer whenever it
        // clears the map.
        slot = &formatter(pattern, preferredLocale());
    }
    return *slot;
}
}  // namespace

QString descriptionForSessionDisplay(const Date& d) {
    // Renews the day and year bounds if the day has turned, after which plain comparisons choose a
    // row's form without calendar work.
    const ThreadCache& day = today();
    const UDate u = toUDate(d);
    const bool thisYear = u >= day.yearFrom && u < day.yearTo;
    const bool isToday = u >= day.todayFrom && u < day.todayTo;
    const size_t which = isToday ? 0 : thisYear ? 1 : 2;
    icu::UnicodeString out;
    // Times differ from row to row within a day, so this form is never remembered.
    if (which == 0) {
        sessionFormat(which).format(u, out);
        return fromIcu(out);
    }
    ThreadCache& cache = threadCache();
    // The form is compared as well as the day: when the year turns, a remembered 31 December
    // changes from month and day to the full date.
    if (cache.sessionDayFormat == which && u >= cache.sessionDayFrom && u < cache.sessionDayTo) {
        return cache.sessionDayText;
    }
    icu::Calendar& cal = current();
    const UDate from = startOfDay(cal, u);
    // A day lasts 23 to 25 hours, so 36 hours on is always the next day.
    const UDate to = startOfDay(cal, from + 36 * 3600 * 1000.0);
    sessionFormat(which).format(u, out);
    cache.sessionDayText = fromIcu(out);
    cache.sessionDayFormat = which;
    cache.sessionDayFrom = from;
    cache.sessionDayTo = to;
    return cache.sessionDayText;
}

QString descriptionForMailDisplay(const Date& d) {
    const uint64_t days = dayIntervalSinceToday(d);
    if (days == 1) return localized(QStringLiteral("MailListSectionHeaderYesterday")) + u' ' + hourMinute(d);
    if (days == 0) return hourMinute(d);
    return format(d, QStringLiteral("yyyy-MM-dd HH:mm"), preferredLocale());
}

QString stringDaysAgo(const Date& d) { return stringDaysAgoAgainstMidnight(d, true); }

QString stringDaysAgoAgainstMidnight(const Date& d, bool againstMidnight) {
    const uint64_t n = againstMidnight ? daysAgoAgainstMidnight(d) : daysAgo(d);
    if (n == 0) return QStringLiteral("Today");
    if (n == 1) return QStringLiteral("Yesterday");
    return QStringLiteral("%1 days ago").arg(static_cast<int64_t>(n));
}

QString stringForDisplayFromDate(const Date& d, bool prefixed) {
    const Date current = now();
    // Words in quotes are literal text in the pattern; without the quotes their letters would be
    // read as date fields.
    QString pattern;
    if (d > beginningOfDay(current)) {
        pattern = prefixed ? QStringLiteral("'at' h:mm a") : QStringLiteral("h:mm a");
    } else {
        if (d > dateByAddingDays(current, -7)) pattern = QStringLiteral("EEEE");
        else if (getYear(d) < getYear(current)) pattern = QStringLiteral("MMM d, yyyy");
        else pattern = QStringLiteral("MMM d");
        if (prefixed) pattern.prepend(QLatin1String("'on' "));
    }
    return format(d, pattern, preferredLocale());
}

QString dateToString(int64_t millisecondsSince1970, bool truncateTime) {
    const Date d = QDateTime::fromMSecsSinceEpoch(millisecondsSince1970, Qt::UTC);
    const Date current = now();
    icu::Calendar& cal = gregorian();
    const Ymdhms t = fields(cal, d);
    const Ymdhms n = fields(cal, current);
    // Seconds passed since the date. A future date gives a negative number and so reads as just
    // now.
    const auto w = static_cast<int64_t>(std::trunc(d.msecsTo(current) / 1000.0));
    if (w <= 59) return commonText(QStringLiteral("CommonTextJustNow"));
    if (w <= 119) return commonText(QStringLiteral("CommonText1MinAgo"));
    // The division drops the rest, so 125 seconds show as 2 minutes.
    if (w <= 3599) return commonText(QStringLiteral("CommonTextMinsAgo")).arg(w / 60);
    if (w <= 86399) {
        // Within 24 hours an equal day number means the same day, as a number comes round again
        // after 28 days at the earliest.
        if (t.day == n.day) return QString::asprintf("%d:%02d", t.hour, t.minute);
        return commonText(QStringLiteral("CommonTextYesterday"));
    }
    const bool earlierClock = t.hour < n.hour || (t.hour == n.hour && t.minute < n.minute) ||
                              (t.hour == n.hour && t.minute == n.minute && t.second < n.second);
    // From 24 to 48 hours back, an earlier clock time means yesterday. At 10:00 on 3 March, 09:00
    // on the 2nd qualifies; 20:00 on the 1st is 38 hours back with a later clock time, so it shows
    // as a date.
    if (w <= 172799 && earlierClock) return commonText(QStringLiteral("CommonTextYesterday"));
    if (t.year == n.year) return commonText(QStringLiteral("CommonDateCFormatMD")).arg(t.month).arg(t.day);
    if (truncateTime) return QString::asprintf("%04d-%02d-%02d", t.year, t.month, t.day);
    return QString::asprintf("%04d-%02d-%02d %d:%02d", t.year, t.month, t.day, t.hour, t.minute);
}

QString formatDateStringForChat(const Date& d) {
    // ICU reads only ASCII letters as pattern fields, so the Chinese words need no quotes.
    QString pattern;
    if (isToday(d)) pattern = QStringLiteral("aaah:mm");
    else if (isYesterday(d)) pattern = QStringLiteral("昨天 aaah:mm");
    else if (isSameWeekAsDate(d, now())) pattern = QStringLiteral("cccc aaah:mm");
    else pattern = QStringLiteral("yyyy年MM月dd日 aaah:mm");
    // Weekday names come from the region's locale, while the morning and afternoon texts are the
    // Chinese pair whatever that locale is.
    return format(d, pattern, machineLocale(), Symbols::ChineseAmPm);
}

QString formatDateStringForSession(const Date& d) {
    const auto s = static_cast<int32_t>(std::trunc(d.msecsTo(now()) / 1000.0));
    // Also taken by a future date, whose count of seconds is negative.
    if (s < 60) return QStringLiteral("刚刚");
    if (s <= 3599) return QStringLiteral("%1分钟前").arg(s / 60);
    // The division drops the rest, so 7500 seconds show as 2 hours.
    if (s <= 86399) return QStringLiteral("%1小时前").arg(s / 3600);
    // A date more than 24 hours back can still be yesterday's: at 10:00, yesterday 09:00 is 25
    // hours ago.
    QString pattern;
    if (isYesterday(d)) pattern = QStringLiteral("'昨天'");
    else if (isSameWeekAsDate(d, now())) pattern = QStringLiteral("cccc");
    else pattern = QStringLiteral("MM月dd日");
    return format(d, pattern, machineLocale());
}

}  // namespace kvm::date
