#include "src/note/note/note_json.h"

#include <array>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "attachment.h"

namespace wan {

namespace {

// Bytes a JSON string's text cannot hold as they are: the controls, the
// quote and the backslash, and the first byte of U+2028 / U+2029, which
// end a line in JavaScript.
constexpr auto kJsonEscaped = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = table[0xE2] = true;
    return table;
}();

// Whether any of the 8 bytes at `data` is one of those; false positives
// only where a byte before them is one. Plain texts (note bodies) then go
// by eight bytes at a time.
bool mayNeedEscape(const char* data) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    uint64_t word;
    std::memcpy(&word, data, sizeof word);
    auto hasZero = [](uint64_t w) { return (w - kOnes) & ~w & kHigh; };
    const uint64_t control = (word - 0x20 * kOnes) & ~word & kHigh;
    return (control | hasZero(word ^ ('"' * kOnes)) | hasZero(word ^ ('\\' * kOnes)) |
            hasZero(word ^ (0xE2 * kOnes))) != 0;
}

#if defined(__SSE2__)
// The bits of the 16 bytes at `data` that are one of those bytes, exactly:
// the lowest set bit is the first of them.
unsigned escapeCandidates(const char* data) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    const __m128i separator = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xE2)));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(control, quote), _mm_or_si128(backslash, separator))));
}
#endif

// The position of the first byte of `value` from `i` on that must be
// escaped, or the size.
size_t nextEscape(std::string_view value, size_t i) {
    const size_t n = value.size();
    const char* data = value.data();
    while (i < n) {
#if defined(__SSE2__)
        // Sixteen bytes at a time up to the first candidate, which the
        // checks below then look at.
        for (; i + 16 <= n; i += 16) {
            if (const unsigned found = escapeCandidates(data + i)) {
                i += static_cast<size_t>(__builtin_ctz(found));
                break;
            }
        }
#endif
        while (i + 8 <= n && !mayNeedEscape(data + i)) i += 8;
        if (i == n) break;
        if (kJsonEscaped[static_cast<unsigned char>(data[i])]) {
            const auto ch = static_cast<unsigned char>(data[i]);
            if (ch != 0xE2) return i;
            const bool separator = i + 2 < n && static_cast<unsigned char>(data[i + 1]) == 0x80 &&
                                   (static_cast<unsigned char>(data[i + 2]) == 0xA8 ||
                                    static_cast<unsigned char>(data[i + 2]) == 0xA9);
            if (separator) return i;
        }
        ++i;
    }
    return n;
}

// The escape of the byte (or the line or paragraph separator) at `i`,
// which `nextEscape` found; `width` is how many bytes it stands for.
std::string_view escapeAt(std::string_view value, size_t i, size_t& width, char (&control)[7]) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto ch = static_cast<unsigned char>(value[i]);
    width = 1;
    switch (ch) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case 0xE2:
        width = 3;
        return static_cast<unsigned char>(value[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
    default:
        std::memcpy(control, "\\u00", 4);
        control[4] = kHex[ch >> 4];
        control[5] = kHex[ch & 0xF];
        return {control, 6};
    }
}

// A text to write as a JSON string, with where its first escape is (its
// size when it has none), so that a plain text is looked at only once.
struct Quoted {
    explicit Quoted(std::string_view text) : value(text), firstEscape(nextEscape(text, 0)) {}
    std::string_view value;
    size_t firstEscape;
};

// The length of the JSON string, quotes included.
size_t quotedLength(const Quoted& quoted) {
    const std::string_view value = quoted.value;
    size_t length = value.size() + 2;
    char control[7];
    for (size_t i = quoted.firstEscape; i < value.size(); i = nextEscape(value, i)) {
        size_t width = 1;
        length += escapeAt(value, i, width, control).size() - width;
        i += width;
    }
    return length;
}

// Writes the JSON string of `value` at `p`: escaped as json11 writes
// strings. Returns the end.
char* writeQuoted(const Quoted& quoted, char* p) {
    const std::string_view value = quoted.value;
    *p++ = '"';
    char control[7];
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = quoted.firstEscape; i < value.size(); i = nextEscape(value, i)) {
        std::memcpy(p, value.data() + run, i - run);
        p += i - run;
        size_t width = 1;
        const std::string_view escape = escapeAt(value, i, width, control);
        std::memcpy(p, escape.data(), escape.size());
        p += escape.size();
        i += width;
        run = i;
    }
    std::memcpy(p, value.data() + run, value.size() - run);
    p += value.size() - run;
    *p++ = '"';
    return p;
}

char* writeText(std::string_view text, char* p) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

char* writeInteger(int64_t value, char* p) { return std::to_chars(p, p + 20, value).ptr; }

// The longest text of a 64-bit integer.
constexpr size_t kIntegerRoom = 20;

}  // namespace

void AppendNoteJson(const NoteJsonValues& values, std::string& out) {
    // The members in the order a JSON object keeps them: by key, byte-wise.
    // Each key's text carries the separator before it.
    static constexpr std::string_view kBodyHtml = "{\"bodyHtml\": ";
    static constexpr std::string_view kCreateDate = ", \"createDate\": ";
    static constexpr std::string_view kCreatorEmail = ", \"creatorEmail\": ";
    static constexpr std::string_view kCreatorName = ", \"creatorName\": ";
    static constexpr std::string_view kFirstImageUrl = ", \"first_image_url\": ";
    static constexpr std::string_view kFolderRID = ", \"folderRID\": ";
    static constexpr std::string_view kItemId = ", \"itemId\": ";
    static constexpr std::string_view kLinkId = ", \"linkId\": ";
    static constexpr std::string_view kLocalId = ", \"localId\": ";
    static constexpr std::string_view kModifierEmail = ", \"modifierEmail\": ";
    static constexpr std::string_view kModifyDate = ", \"modifyDate\": ";
    static constexpr std::string_view kMofidierName = ", \"mofidierName\": ";
    static constexpr std::string_view kResourceList = ", \"resourceList\": [";
    static constexpr std::string_view kRid = "], \"rid\": ";
    static constexpr std::string_view kSubject = ", \"subject\": ";
    static constexpr std::string_view kSummary = ", \"summary\": ";
    static constexpr size_t kFixed = kBodyHtml.size() + kCreateDate.size() + kCreatorEmail.size() +
                                     kCreatorName.size() + kFolderRID.size() + kItemId.size() + kLinkId.size() +
                                     kLocalId.size() + kModifierEmail.size() + kModifyDate.size() +
                                     kMofidierName.size() + kResourceList.size() + kRid.size() + kSubject.size() +
                                     kSummary.size() + 1 + 4 * kIntegerRoom;

    // Few notes have resources: their entries go through their own JSON.
    std::string resources;
    if (values.resourceList) {
        for (const auto& entry : *values.resourceList) {
            if (!resources.empty()) resources += ", ";
            if (entry) {
                entry->toJson().dump(resources);
            } else {
                resources += "null";
            }
        }
    }

    // Sized once, then written in place.
    const Quoted bodyHtml(values.bodyHtml);
    const Quoted creatorEmail(values.creatorEmail);
    const Quoted creatorName(values.creatorName);
    const Quoted firstImageUrl(values.firstImageUrl ? std::string_view(*values.firstImageUrl) : std::string_view());
    const Quoted itemId(values.itemId);
    const Quoted linkId(values.linkId);
    const Quoted localId(values.localId);
    const Quoted modifierEmail(values.modifierEmail);
    const Quoted mofidierName(values.mofidierName);
    const Quoted subject(values.subject);
    const Quoted summary(values.summary);
    const size_t start = out.size();
    out.resize(start + kFixed + quotedLength(bodyHtml) + quotedLength(creatorEmail) + quotedLength(creatorName) +
               (values.firstImageUrl ? kFirstImageUrl.size() + quotedLength(firstImageUrl) : 0) +
               quotedLength(itemId) + quotedLength(linkId) + quotedLength(localId) + quotedLength(modifierEmail) +
               quotedLength(mofidierName) + quotedLength(subject) + quotedLength(summary) + resources.size());

    char* p = out.data() + start;
    p = writeQuoted(bodyHtml, writeText(kBodyHtml, p));
    p = writeInteger(values.createDate, writeText(kCreateDate, p));
    p = writeQuoted(creatorEmail, writeText(kCreatorEmail, p));
    p = writeQuoted(creatorName, writeText(kCreatorName, p));
    if (values.firstImageUrl) p = writeQuoted(firstImageUrl, writeText(kFirstImageUrl, p));
    p = writeInteger(values.folderRID, writeText(kFolderRID, p));
    p = writeQuoted(itemId, writeText(kItemId, p));
    p = writeQuoted(linkId, writeText(kLinkId, p));
    p = writeQuoted(localId, writeText(kLocalId, p));
    p = writeQuoted(modifierEmail, writeText(kModifierEmail, p));
    p = writeInteger(values.modifyDate, writeText(kModifyDate, p));
    p = writeQuoted(mofidierName, writeText(kMofidierName, p));
    p = writeText(resources, writeText(kResourceList, p));
    p = writeInteger(values.rid, writeText(kRid, p));
    p = writeQuoted(subject, writeText(kSubject, p));
    p = writeQuoted(summary, writeText(kSummary, p));
    *p++ = '}';
    out.resize(static_cast<size_t>(p - out.data()));
}

}  // namespace wan
