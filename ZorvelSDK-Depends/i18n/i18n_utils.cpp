/*
 * Keeps one message catalogue per domain, answers translation lookups from them, and fills
 * numbered conversions such as "%s2" in a format text. The lookup methods all end in translate or
 * translatePlural, which fall back to the given source text when the domain has no catalogue.
 * Formatting scans the text for conversions, formats the arguments they name by their recorded
 * types, and then splices the results in. The catalogue methods take no lock themselves, so a
 * caller sharing the object between threads must keep changes apart from lookups.
 */
#include "ZorvelSDK-Depends/i18n/i18n_utils.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace I18N {

namespace {

// Written only with instanceMutex held; the first read in getInstance goes without the lock.
std::atomic<I18nUtils*> instance{nullptr};
std::mutex instanceMutex;

// Applied where addMO and getMO choose the catalogue's key, so an empty domain there means
// "default".
std::string orDefault(std::string domain) { return domain.empty() ? I18nUtils::DEFAULT_DOMAIN : domain; }

// A formatted argument is cut to this many characters.
constexpr std::size_t kMaxFormatted = 102396;

// A numbered conversion: "%" flags width precision length conversion number.
struct Conversion {
    // For "%-5.2f1" at the start of a text: begin 0, end 7, flags "-", width "5", precision "2",
    // conversion 'f', number "1".
    std::size_t begin = 0;  // of the "%"
    std::size_t end = 0;    // past the number
    std::string flags;      // the minus flags, then the others
    std::string width;
    std::string precision;  // without the "."
    bool has_precision = false;
    std::string length;
    char conversion = 0;
    std::string number;     // as written
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Matches "%(-*)([+# 0]*)([0-9]*)(\.?[0-9]*)([jztL]?|[hl]{0,2})([csdioxXufFeEaAgGp])([0-9]+)" at `at`.
bool matchConversion(const std::string& s, std::size_t at, Conversion& c) {
    std::size_t p = at + 1;
    // Moves p past the accepted characters and appends them, until `into` holds `limit` characters
    // in total. Taking none is no failure, which makes each of these parts optional.
    const auto take = [&](auto accept, std::string& into, std::size_t limit) {
        while (p < s.size() && into.size() < limit && accept(s[p])) into += s[p++];
    };
    c = Conversion{};
    c.begin = at;
    // Minus signs must precede the other flags: "%-05d1" matches, "%0-5d1" does not.
    take([](char ch) { return ch == '-'; }, c.flags, std::string::npos);
    take([](char ch) { return ch == '+' || ch == '#' || ch == ' ' || ch == '0'; }, c.flags, std::string::npos);
    take(isDigit, c.width, std::string::npos);
    if (p < s.size() && s[p] == '.') {
        // Recorded apart from the digits, because a "." without digits still means precision zero
        // to printf.
        c.has_precision = true;
        ++p;
        take(isDigit, c.precision, std::string::npos);
    }
    if (p < s.size() && std::strchr("jztL", s[p]) && s[p] != '\0') {
        c.length = s[p++];
    } else {
        take([](char ch) { return ch == 'h' || ch == 'l'; }, c.length, 2);
    }
    // strchr also finds the terminating NUL of its list, so a NUL inside the text must be ruled
    // out separately.
    if (p >= s.size() || s[p] == '\0' || !std::strchr("csdioxXufFeEaAgGp", s[p])) return false;
    c.conversion = s[p++];
    take(isDigit, c.number, std::string::npos);
    // The number is what marks a conversion as ours: a plain "%d" stays ordinary text. All
    // following digits belong to it, so "%d12" names argument 12.
    if (c.number.empty()) return false;
    c.end = p;
    return true;
}

std::vector<Conversion> scanConversions(const std::string& format) {
    std::vector<Conversion> found;
    Conversion c;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || !matchConversion(format, i, c)) continue;
        found.push_back(c);
        // The loop's increment then lands just past the number. After a failed match the scan
        // moves on by one character only, so a later "%" can still start a conversion.
        i = c.end - 1;
    }
    return found;
}

// The argument a number refers to (1-based), or 0 when it names none.
std::size_t argumentIndex(const std::string& number) {
    std::size_t start = number.find_first_not_of('0');
    if (start == std::string::npos) return 0;
    // Larger than any argument count, so formatNumbered refuses it; this also keeps stoul within
    // its range.
    if (number.size() - start > 9) return static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(std::stoul(number.substr(start)));
}

// Limits a width or precision to kMaxFormatted: "200000" becomes "102396". More than six
// significant digits are over the limit without being parsed, so stoul cannot overflow. Empty or
// all-zero digits come back unchanged.
std::string clamped(const std::string& digits) {
    const auto start = digits.find_first_not_of('0');
    if (start == std::string::npos) return digits;
    if (digits.size() - start > 6 || std::stoul(digits.substr(start)) > kMaxFormatted) {
        return std::to_string(kMaxFormatted);
    }
    return digits;
}

// The printf conversion for one argument: flags, width and precision as the
// translation gave them (bounded by the output limit, which cuts the same
// text), the length modifier of the value actually passed.
std::string printfSpec(const Conversion& c, const char* length, char conversion, bool with_precision = true) {
    std::string directive(1, '%');
    directive += c.flags;
    directive += clamped(c.width);
    if (c.has_precision && with_precision) {
        directive += '.';
        directive += clamped(c.precision);
    }
    // Comes from the caller, not from c.length: it must describe the type of the value handed to
    // printOne, or snprintf would read the argument wrongly.
    directive += length;
    directive += conversion;
    return directive;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Measures first, then prints into a buffer with one extra byte for the NUL, which is dropped at
// the end. A longer result is cut by the buffer size; a failed or empty one gives an empty text. T
// must be the type that the directive names.
template <class T>
std::string printOne(const std::string& directive, T value) {
    const int needed = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (needed <= 0) return {};
    std::string out(std::min<std::size_t>(static_cast<std::size_t>(needed), kMaxFormatted) + 1, '\0');
    std::snprintf(out.data(), out.size(), directive.c_str(), value);
    out.pop_back();
    return out;
}
#pragma GCC diagnostic pop

void appendUtf8(std::string& out, unsigned long long cp) {
    // Surrogates and values past the last code point have no UTF-8 form and become the replacement
    // character.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example 0x20AC gives the bytes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isInteger(const FormatArg& a) {
    return a.kind() == FormatArg::Kind::kSigned || a.kind() == FormatArg::Kind::kUnsigned ||
           a.kind() == FormatArg::Kind::kChar;
}

// The argument formatted as `c` asks, or nothing when its type does not fit.
std::optional<std::string> formatArgument(const Conversion& c, const FormatArg& a) {
    using Kind = FormatArg::Kind;
    // There is no conversion between kinds: an integer given to "%f1" or a number given to "%s1"
    // yields nothing, and formatNumbered then gives up on the whole text.
    switch (c.conversion) {
        case 'a': case 'A': case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
            if (a.kind() != Kind::kDouble && a.kind() != Kind::kLongDouble) return std::nullopt;
            if (c.length == "L") return printOne(printfSpec(c, "L", c.conversion), a.asFloating());
            // Without "L" printf expects a double, so a long double is narrowed here.
            return printOne(printfSpec(c, "", c.conversion), static_cast<double>(a.asFloating()));
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': {
            if (!isInteger(a)) return std::nullopt;
            const bool is_signed = a.kind() == Kind::kSigned;
            if (c.length == "hh") {
                // Keeps the low byte: -1 becomes 255, which "hhu" prints as 255 and "hhd" as -1.
                return printOne(printfSpec(c, "hh", c.conversion), static_cast<int>(static_cast<unsigned char>(a.asUnsigned())));
            }
            if (c.length == "h") {
                // Keeps the low 16 bits: 70000 prints as 4464.
                return printOne(printfSpec(c, "h", c.conversion), static_cast<int>(static_cast<unsigned short>(a.asUnsigned())));
            }
            // "l" and "ll" ask for 64 bits; otherwise the value is formatted
            // at the width it was passed with, so a 64-bit count is never cut.
            if (c.length.find('l') != std::string::npos || a.bits() == 64) {
                // A single "l" is widened to "ll" too, because the value is passed as a long long.
                if (is_signed) return printOne(printfSpec(c, "ll", c.conversion), a.asSigned());
                return printOne(printfSpec(c, "ll", c.conversion), a.asUnsigned());
            }
            // Values of 32 bits or fewer end here, also with "j", "z", "t" or "L": the modifier is
            // dropped so that the directive matches the int passed.
            if (is_signed) return printOne(printfSpec(c, "", c.conversion), static_cast<int>(a.asSigned()));
            return printOne(printfSpec(c, "", c.conversion), static_cast<unsigned>(a.asUnsigned()));
        }
        case 'c':
            if (!isInteger(a)) return std::nullopt;
            if (c.length == "l") {
                // A wide character, written as UTF-8 whatever the C locale.
                std::string utf8;
                appendUtf8(utf8, a.asUnsigned());
                // Printed as a string because it may take several bytes. The precision is left
                // out, since it would cut the sequence short.
                return printOne(printfSpec(c, "", 's', false), utf8.c_str());
            }
            return printOne(printfSpec(c, "", 'c', false), static_cast<int>(static_cast<unsigned char>(a.asUnsigned())));
        case 's': {
            if (a.kind() != Kind::kText) return std::nullopt;
            // A string_view need not end in a NUL, which "%s" relies on, hence the copy. Output
            // stops at a NUL inside the text.
            const std::string text(a.text());
            return printOne(printfSpec(c, "", 's'), text.c_str());
        }
        case 'p':
            // Character pointers are recorded as text, so "%p" refuses them.
            if (a.kind() != Kind::kPointer) return std::nullopt;
            return printOne(printfSpec(c, "", 'p', false), a.pointer());
        // Not reached from scanConversions: each letter that matchConversion accepts has a case
        // above.
        default:
            return std::nullopt;
    }
}

}  // namespace

const std::string I18nUtils::DEFAULT_DOMAIN = "default";

I18nUtils* I18nUtils::getInstance() {
    // The acquire pairs with the release store below, so a thread that sees the pointer also sees
    // the finished object.
    if (auto* existing = instance.load(std::memory_order_acquire)) return existing;
    std::lock_guard lock(instanceMutex);
    // Another thread may have created the object while this one waited for the lock.
    if (auto* existing = instance.load(std::memory_order_relaxed)) return existing;
    auto* created = new I18nUtils();
    instance.store(created, std::memory_order_release);
    return created;
}

// Pointers obtained from getInstance earlier are invalid afterwards; the next getInstance builds a
// new object. Without an instance this does nothing.
void I18nUtils::destroyInstance() {
    std::lock_guard lock(instanceMutex);
    delete instance.exchange(nullptr, std::memory_order_acq_rel);
}

I18nUtils::I18nUtils() = default;

I18nUtils::~I18nUtils() = default;

void I18nUtils::addMO(std::string path, PluralFunction plural, std::uint32_t nplurals, std::string domain) {
    // An empty path leaves the domain's present catalogue in place; otherwise the new one replaces
    // it whole, without merging.
    if (path.empty()) return;
    catalogues_.insert_or_assign(orDefault(std::move(domain)), MO(path, std::move(plural), nplurals));
}

void I18nUtils::addMO(const unsigned char* bytes, std::size_t size, PluralFunction plural, std::uint32_t nplurals,
                      std::string domain) {
    if (!bytes) return;
    catalogues_.insert_or_assign(orDefault(std::move(domain)), MO(bytes, size, std::move(plural), nplurals));
}

void I18nUtils::addMO(const MO& mo, std::string domain) { catalogues_.insert_or_assign(orDefault(std::move(domain)), mo); }

void I18nUtils::removeMO(std::string domain) { catalogues_.erase(domain); }

void I18nUtils::removeAllMO() { catalogues_.clear(); }

bool I18nUtils::hasMO(std::string domain) const { return catalogues_.count(domain) != 0; }

MO& I18nUtils::getMO(std::string domain) {
    // Creates an empty catalogue when the domain has none, so hasMO reports the domain from then
    // on.
    return catalogues_.try_emplace(orDefault(std::move(domain))).first->second;
}

std::string I18nUtils::translate(std::string msgid, std::string context, std::string domain) const {
    const auto found = catalogues_.find(domain);
    if (found == catalogues_.end()) return msgid;
    return found->second.translate(msgid, context);
}

std::string I18nUtils::translatePlural(std::string singular, std::string plural, int n, std::string context,
                                       std::string domain) const {
    const auto found = catalogues_.find(domain);
    // Without a catalogue there is no plural function to ask: 1 takes the singular, every other
    // count, 0 and negatives included, the plural.
    if (found == catalogues_.end()) return n == 1 ? singular : plural;
    return found->second.translatePlural(singular, plural, n, context);
}

std::string I18nUtils::gettext(std::string msgid, std::string domain) const {
    return translate(std::move(msgid), {}, std::move(domain));
}

std::string I18nUtils::xgettext(std::string msgid, std::string context, std::string domain) const {
    return translate(std::move(msgid), std::move(context), std::move(domain));
}

std::string I18nUtils::ngettext(std::string singular, std::string plural, int n, std::string domain) const {
    return translatePlural(std::move(singular), std::move(plural), n, {}, std::move(domain));
}

std::string I18nUtils::nxgettext(std::string singular, std::string plural, int n, std::string context,
                                 std::string domain) const {
    return translatePlural(std::move(singular), std::move(plural), n, std::move(context), std::move(domain));
}

NoopEntry I18nUtils::ngettextNoop(std::string singular, std::string plural, std::string domain) const {
    return NoopEntry(std::move(singular), std::move(plural), {}, std::move(domain));
}

NoopEntry I18nUtils::nxgettextNoop(std::string singular, std::string plural, std::string context,
                                   std::string domain) const {
    return NoopEntry(std::move(singular), std::move(plural), std::move(context), std::move(domain));
}

std::string I18nUtils::translateNooped(const NoopEntry& entry, int n, std::string domain) const {
    // The domain stored in the entry wins; the argument serves only entries without one.
    return translatePlural(entry.getSingular(), entry.getPlural(), n, entry.getContext(),
                           entry.getDomain().empty() ? std::move(domain) : entry.getDomain());
}

// For example "%s2 has %d1 files" with the arguments 3 and "Docs" gives "Docs has 3 files".
// Arguments that no conversion names are ignored.
std::optional<std::string> I18nUtils::formatNumbered(const std::string& format, const FormatArg* args,
                                                     std::size_t count) {
    const auto conversions = scanConversions(format);

    // The first conversion numbered k decides how argument k is formatted.
    struct Collected {
        std::string number;
        std::string text;
    };
    std::vector<std::optional<Collected>> collected;
    for (const auto& c : conversions) {
        const auto k = argumentIndex(c.number);
        // Number 0 names no argument, so such a conversion stays in the result as written.
        if (k == 0) continue;
        if (k > count) return std::nullopt;  // names an argument not passed
        // Comes after the check against count, so a huge number in a translation cannot enlarge
        // the vector beyond the arguments passed.
        if (collected.size() < k) collected.resize(k);
        // Later conversions of the same argument are neither formatted nor checked: with 255, "%d1
        // %x1" gives "255 255".
        if (collected[k - 1]) continue;
        auto text = formatArgument(c, args[k - 1]);
        if (!text) return std::nullopt;
        collected[k - 1] = Collected{c.number, std::move(*text)};
    }

    // One pass over the format: inserted texts are never scanned again.
    std::string result;
    std::size_t copied = 0;
    for (const auto& c : conversions) {
        const auto k = argumentIndex(c.number);
        // The number must be spelled as in the deciding conversion: after "%d1", a "%d01" is left
        // as it stands.
        if (k == 0 || k > collected.size() || !collected[k - 1] || collected[k - 1]->number != c.number) continue;
        result.append(format, copied, c.begin - copied);
        result += collected[k - 1]->text;
        copied = c.end;
    }
    // The text after the last replaced conversion, or the whole format when nothing was replaced.
    result.append(format, copied, std::string::npos);
    return result;
}

}  // namespace I18N
