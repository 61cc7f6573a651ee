// The process-wide table of translation catalogues, one per domain name, with
// the gettext family of lookups.
//
// Catalogues are added and removed (addMO, removeMO, removeAllMO,
// destroyInstance, and getMO of a domain not held yet) before lookups start on
// other threads, as the application does at start-up; afterwards lookups only
// read and may run on any thread. A missing domain or message is never an
// error: the lookup returns the message identifier (or singular or plural by
// n).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/i18n/format_arg.h"
#include "ZorvelSDK-Depends/i18n/i18n_entry.h"
#include "ZorvelSDK-Depends/i18n/mo.h"

namespace I18N {

class ZORVEL_EXPORT I18nUtils {
public:
    static const std::string DEFAULT_DOMAIN;  // "default"

    // The process-wide instance, created empty on first use (once, also when
    // threads ask at the same time).
    static I18nUtils* getInstance();
    // Deletes the instance and its catalogues; the next getInstance makes a
    // new, empty one.
    static void destroyInstance();

    I18nUtils();
    virtual ~I18nUtils();

    // Builds a catalogue from the file and stores it under `domain` ("default"
    // when empty), replacing the one held there, also when the file cannot be
    // read. Nothing happens when `path` is empty.
    void addMO(std::string path, PluralFunction plural, std::uint32_t nplurals, std::string domain);
    // The same from `size` bytes of a catalogue in memory; nothing happens
    // when `bytes` is null.
    void addMO(const unsigned char* bytes, std::size_t size, PluralFunction plural, std::uint32_t nplurals,
               std::string domain);
    // Stores a copy of `mo` under `domain` ("default" when empty).
    void addMO(const MO& mo, std::string domain);
    // Drops the catalogue of exactly `domain`.
    void removeMO(std::string domain);
    void removeAllMO();
    bool hasMO(std::string domain) const;
    // The catalogue held under `domain` ("default" when empty); an empty one
    // is stored first when none is held.
    MO& getMO(std::string domain);

    // Lookups in the catalogue of exactly `domain` (an empty domain is not
    // read as "default").
    std::string translate(std::string msgid, std::string context, std::string domain) const;
    std::string translatePlural(std::string singular, std::string plural, int n, std::string context,
                                std::string domain) const;
    std::string gettext(std::string msgid, std::string domain) const;
    std::string xgettext(std::string msgid, std::string context, std::string domain) const;
    std::string ngettext(std::string singular, std::string plural, int n, std::string domain) const;
    std::string nxgettext(std::string singular, std::string plural, int n, std::string context,
                          std::string domain) const;
    // Translate nothing: a plural message for translateNooped later.
    NoopEntry ngettextNoop(std::string singular, std::string plural, std::string domain) const;
    NoopEntry nxgettextNoop(std::string singular, std::string plural, std::string context, std::string domain) const;
    // translatePlural of the entry with n, in the entry's own domain when it
    // has one, else in `domain`.
    std::string translateNooped(const NoopEntry& entry, int n, std::string domain) const;

    // printf-style formatting with numbered arguments: a conversion followed
    // by a number refers to that argument ("%s2 has %d1 new mails" with 5 and
    // "Ann" gives "Ann has 5 new mails"). Every conversion numbered k is
    // replaced by argument k formatted as the first conversion numbered k
    // asks; "%%", unnumbered conversions and number 0 are left as they are,
    // and formatted arguments are never read as format text. When a
    // conversion's type does not fit its argument, or names an argument that
    // was not passed, nothing is formatted and `format` comes back unchanged.
    template <class... Args>
    static std::string formatMatch(std::string format, const Args&... args) {
        const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
        auto formatted = formatNumbered(format, list.data(), list.size());
        return formatted ? std::move(*formatted) : format;
    }

    // formatMatch for a translated format: `translation` formatted when its
    // conversions fit the arguments, else the untranslated `msgid` formatted
    // (or `msgid` unchanged when even it does not fit).
    template <class... Args>
    static std::string formatTranslation(const std::string& translation, const std::string& msgid,
                                         const Args&... args) {
        const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
        if (auto formatted = formatNumbered(translation, list.data(), list.size())) return std::move(*formatted);
        if (auto formatted = formatNumbered(msgid, list.data(), list.size())) return std::move(*formatted);
        return msgid;
    }

    // The formatting behind formatMatch; nothing when a conversion does not
    // fit its argument.
    static std::optional<std::string> formatNumbered(const std::string& format, const FormatArg* args,
                                                     std::size_t count);

private:
    std::unordered_map<std::string, MO> catalogues_;
};

}  // namespace I18N
