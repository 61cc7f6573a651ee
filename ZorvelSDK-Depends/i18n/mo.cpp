#include "ZorvelSDK-Depends/i18n/mo.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace I18N {

namespace {

constexpr std::uint32_t kMoMagic = 0x950412de;
constexpr std::uint32_t kMoMagicSwapped = 0xde120495;
constexpr std::size_t kHeaderSize = 28;
// The plural forms kept per entry, unless the plural count asks for more;
// no language has more than six. Not every piece of the translated string:
// one of NUL bytes alone would otherwise cost a string object per byte.
constexpr std::size_t kMaxKeptForms = 16;

// Reads the catalogue's numbers in the byte order its magic number chose.
// Every read is checked against the end of the bytes.
class MoReader {
public:
    MoReader(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    bool chooseByteOrder() {
        if (size_ < 4) return false;
        const std::uint32_t magic = bigEndian(0);
        if (magic == kMoMagic) {
            big_endian_ = true;
        } else if (magic == kMoMagicSwapped) {
            big_endian_ = false;
        } else {
            return false;
        }
        return true;
    }

    std::optional<std::uint32_t> word(std::uint64_t at) const {
        if (at + 4 > size_) return std::nullopt;
        if (big_endian_) return bigEndian(static_cast<std::size_t>(at));
        const unsigned char* p = bytes_ + at;
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }

    // The string described by the (length, offset) pair at `at`; its bytes
    // must lie inside the catalogue.
    std::optional<std::string_view> string(std::uint64_t at) const {
        const auto length = word(at);
        const auto offset = word(at + 4);
        if (!length || !offset || std::uint64_t(*offset) + *length > size_) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(bytes_) + *offset, *length);
    }

private:
    std::uint32_t bigEndian(std::size_t at) const {
        const unsigned char* p = bytes_ + at;
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
               std::uint32_t(p[3]);
    }

    const unsigned char* bytes_;
    std::size_t size_;
    bool big_endian_ = false;
};

// The pieces of a translated string between NUL bytes; a final NUL adds no
// empty piece, and an empty string is one empty piece. At most `limit`
// pieces are kept: forms past the plural count are never looked up.
std::vector<std::string> splitTranslations(std::string_view text, std::size_t limit) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    do {
        if (pieces.size() == limit) break;
        const auto end = std::min(text.find(MO::PLURAL_SEPARATOR, start), text.size());
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    } while (start < text.size());
    return pieces;
}

TranslateEntry makeEntry(std::string_view source, std::string_view translated, std::size_t forms) {
    std::string context;
    if (const auto separator = source.find(MO::CONTEXT_SEPARATOR); separator != std::string_view::npos) {
        context = std::string(source.substr(0, separator));
        source.remove_prefix(separator + 1);
    }
    std::string msgid;
    std::string plural;
    if (const auto nul = source.find(MO::PLURAL_SEPARATOR); nul != std::string_view::npos) {
        msgid = std::string(source.substr(0, nul));
        plural = std::string(source.substr(nul + 1));
    } else {
        msgid = std::string(source);
    }
    return TranslateEntry(std::move(msgid), std::move(plural), std::move(context), splitTranslations(translated, forms));
}

int defaultPluralForm(int n) { return n == 1 ? 0 : 1; }

}  // namespace

const PluralFunction MO::DEFAULT_PLURAL_EXPRESSION = defaultPluralForm;

MO::MO() : plural_(defaultPluralForm) {}

MO::MO(const std::string& path, PluralFunction plural, std::uint32_t nplurals)
    : nplurals_(nplurals), plural_(std::move(plural)) {
    if (!path.empty()) loadMoFile(path);
}

MO::MO(const unsigned char* bytes, std::size_t size, PluralFunction plural, std::uint32_t nplurals)
    : nplurals_(nplurals), plural_(std::move(plural)) {
    if (bytes) parseMoFile(bytes, size);
}

MO::~MO() = default;

bool MO::loadMoFile(const std::string& path) {
    if (loaded_ || path.empty()) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    parseMoFile(bytes.data(), bytes.size());
    return true;
}

void MO::parseMoFile(const unsigned char* bytes, std::size_t size) {
    if (!bytes || loaded_) return;
    MoReader reader(bytes, size);
    if (size < kHeaderSize || !reader.chooseByteOrder()) return;
    if (reader.word(4) != 0u) return;  // only revision 0 is understood
    const std::uint64_t count = *reader.word(8);
    const std::uint64_t sources = *reader.word(12);
    const std::uint64_t translations = *reader.word(16);

    // Everything is checked before anything is stored: a catalogue that
    // fails anywhere loads nothing.
    //
    // What is kept is bounded by the catalogue's own size: the strings of a
    // catalogue are parts of it that do not overlap, so all of them together
    // cannot be longer than the catalogue. Twice that leaves room for a
    // writer that shares equal strings; a catalogue whose entries point at
    // the same bytes over and over, to be copied that many times, is refused.
    const std::uint64_t string_budget = 2 * static_cast<std::uint64_t>(size);
    std::uint64_t string_bytes = 0;
    const std::size_t forms = std::max<std::size_t>(nplurals_, kMaxKeptForms);
    std::string header;
    std::unordered_map<std::string, TranslateEntry> entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto source = reader.string(sources + 8 * i);
        const auto translated = reader.string(translations + 8 * i);
        if (!source || !translated) return;
        string_bytes += source->size() + translated->size();
        if (string_bytes > string_budget) return;
        if (source->empty() && header.empty()) {
            header = std::string(translated->substr(0, translated->find(PLURAL_SEPARATOR)));
            continue;
        }
        auto entry = makeEntry(*source, *translated, forms);
        auto key = entry.getKey();
        entries.insert_or_assign(std::move(key), std::move(entry));
    }
    header_ = std::move(header);
    entries_ = std::move(entries);
    loaded_ = true;
}

std::string MO::translate(const std::string& msgid, const std::string& context) const {
    const auto found = entries_.find(Entry::createKey(msgid, context));
    if (found == entries_.end() || found->second.getTranslations().empty()) return msgid;
    return found->second.getTranslations().front();
}

std::string MO::translatePlural(const std::string& singular, const std::string& plural, int n,
                                const std::string& context) const {
    const auto found = entries_.find(Entry::createKey(singular, context));
    const auto form = static_cast<std::size_t>(selectPluralForm(n));
    if (found != entries_.end() && found->second.getTranslations().size() > form) {
        return found->second.getTranslations()[form];
    }
    return n == 1 ? singular : plural;
}

int MO::selectPluralForm(int n) const {
    const int form = plural_ ? plural_(n) : defaultPluralForm(n);
    const long long last = nplurals_ == 0 ? 0 : static_cast<long long>(nplurals_) - 1;
    return static_cast<int>(std::max(0LL, std::min(static_cast<long long>(form), last)));
}

}  // namespace I18N
