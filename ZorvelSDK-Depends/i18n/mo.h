// One translation catalogue in the gettext MO format (either byte order,
// revision 0), read from a file or from bytes in memory.
//
// A catalogue is filled once, when it is built, and only read afterwards:
// lookups may then run on any thread. Input that is not a well-formed
// catalogue (bad magic number, other revision, a table or string outside the
// bytes, strings that together are more than twice the catalogue's size)
// loads nothing, and every lookup returns its input. What a catalogue keeps
// is thus bounded by a small multiple of its size; of an entry's
// translations, the first max(plural count, 16) are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/i18n/i18n_entry.h"

namespace I18N {

// Maps a count n to the index of a plural form.
using PluralFunction = std::function<int(int)>;

class ZORVEL_EXPORT MO {
public:
    static constexpr char CONTEXT_SEPARATOR = '\x04';
    static constexpr char PLURAL_SEPARATOR = '\0';
    static constexpr std::uint32_t DEFAULT_NPLURALS = 2;
    // Form 0 when n is 1, form 1 otherwise.
    static const PluralFunction DEFAULT_PLURAL_EXPRESSION;

    // An empty catalogue with DEFAULT_PLURAL_EXPRESSION and DEFAULT_NPLURALS.
    MO();
    // Reads the file at `path` when it is not empty.
    MO(const std::string& path, PluralFunction plural, std::uint32_t nplurals);
    // Parses `size` bytes at `bytes` when `bytes` is not null.
    MO(const unsigned char* bytes, std::size_t size, PluralFunction plural, std::uint32_t nplurals);
    virtual ~MO();

    // False when the catalogue is loaded already, the path is empty or the
    // file cannot be opened; otherwise reads and parses the file and returns
    // whether it had at least one byte (whether or not it was a catalogue).
    bool loadMoFile(const std::string& path);
    // Parses `size` bytes; does nothing when `bytes` is null or the catalogue
    // is loaded already.
    void parseMoFile(const unsigned char* bytes, std::size_t size);

    // The first translation of the entry, or `msgid` when there is none.
    std::string translate(const std::string& msgid, const std::string& context) const;
    // Translation number selectPluralForm(n) of the entry, or, when there is
    // none, `singular` for n = 1 and `plural` otherwise.
    std::string translatePlural(const std::string& singular, const std::string& plural, int n,
                                const std::string& context) const;
    // The plural function's answer for n, limited to 0 .. plural count - 1.
    int selectPluralForm(int n) const;

    bool isLoaded() const { return loaded_; }
    // The translation of the empty message identifier (the metadata block).
    const std::string& getHeader() const { return header_; }
    const std::unordered_map<std::string, TranslateEntry>& getEntries() const { return entries_; }

private:
    std::uint32_t nplurals_ = DEFAULT_NPLURALS;
    PluralFunction plural_;
    bool loaded_ = false;
    std::string header_;
    std::unordered_map<std::string, TranslateEntry> entries_;
};

}  // namespace I18N
