/*
 * Reads the media type and charset out of a Content-Type value, and turns a body in that charset
 * into checked UTF-8. An empty or UTF-8 charset name sends the body straight to the validator;
 * other names go through iconv, whose output must pass the same validator. No state is kept
 * between calls, since each conversion opens and closes its own iconv descriptor.
 */
#include "platform/linux/text_decoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zorvel::platform {

namespace {

// Changes ASCII letters only, so the result doesn't depend on the locale and bytes from 0x80 up
// stay as they are.
std::string lowerCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The result points into the caller's text and is valid only as long as that text.
std::string_view trimView(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isUtf8Name(const std::string& lowered) { return lowered == "utf-8" || lowered == "utf8"; }

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // Reply bodies are mostly ASCII: eight such bytes are passed at once.
        while (n - i >= 8) {
            uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            // A set top bit in one of the eight bytes ends the fast path; the mask works in either
            // byte order. The code below then takes these bytes one character at a time.
            if ((word & 0x8080808080808080ull) != 0) break;
            i += 8;
        }
        if (i == n) break;
        const uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t min = 0;
        uint32_t cp = 0;
        // The lead byte gives the length, the smallest code point that needs that length, and the
        // top bits. E2 82 AC starts with 0x2, then adds six bits per following byte: 0x82, then
        // 0x20AC.
        if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // Refuses a character cut off by the end of the text, before the loop below could read
        // past it.
        if (n - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const uint8_t cc = p[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // C0 AF decodes to 0x2F, under the two-byte minimum of 0x80, so this overlong form is
        // refused.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string mediaTypeOf(std::string_view contentType) {
    const size_t semicolon = contentType.find(';');
    // Without a semicolon the position is npos, and substr then takes the whole value.
    return lowerCopy(trimView(contentType.substr(0, semicolon)));
}

bool mediaTypeIs(std::string_view contentType, std::string_view lowerType) {
    const std::string_view type = trimView(contentType.substr(0, contentType.find(';')));
    if (type.size() != lowerType.size()) return false;
    for (size_t i = 0; i < type.size(); ++i) {
        char c = type[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerType[i]) return false;
    }
    return true;
}

std::string charsetOf(std::string_view contentType) {
    size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = contentType.substr(pos + 1);
        const size_t next = rest.find(';');
        std::string_view param = trimView(rest.substr(0, next));
        const size_t equals = param.find('=');
        if (equals != std::string_view::npos && lowerCopy(trimView(param.substr(0, equals))) == "charset") {
            std::string_view value = trimView(param.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            // The first charset parameter decides, even when its value is empty. Its letter case
            // is kept.
            return std::string(value);
        }
        // `next` counts from the start of `rest`, so it is shifted back to a position in the full
        // value. In "a/b; x=1; charset=gbk" the step goes from 3 to 3 + 1 + 4 = 8.
        pos = next == std::string_view::npos ? next : pos + 1 + next;
    }
    return "";
}

std::optional<std::string> decodeToUtf8(std::string&& body, const std::string& charset) {
    const std::string name = lowerCopy(charset);
    if (name.empty() || isUtf8Name(name)) {
        // Checked before the move, so a refused body stays with the caller.
        if (!isValidUtf8(body)) return std::nullopt;
        return std::move(body);
    }
    return decodeToUtf8(static_cast<const std::string&>(body), charset);
}

std::optional<std::string> decodeToUtf8(const std::string& body, const std::string& charset) {
    const std::string name = lowerCopy(charset);
    if (name.empty() || isUtf8Name(name)) {
        if (!isValidUtf8(body)) return std::nullopt;
        return body;
    }
    iconv_t cd = ::iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

    std::string out;
    // A first guess of four output bytes per input byte, the longest UTF-8 form. The extra 16
    // leave room for an empty body's final flush.
    out.resize(body.size() * 4 + 16);
    char* in = const_cast<char*>(body.data());
    size_t inLeft = body.size();
    size_t produced = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* dst = out.data() + produced;
        size_t outLeft = out.size() - produced;
        const size_t rc = ::iconv(cd, &in, &inLeft, &dst, &outLeft);
        // Progress is kept as a count because a resize may move the buffer; `dst` is rebuilt from
        // it on each pass.
        produced = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) continue;
        // Only the output is full. iconv has already advanced `in` and `inLeft` past what it
        // converted, so the next pass resumes there.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ (a byte sequence not valid in the charset) or EINVAL (cut
        // off in the middle of a character): the body is not text of it.
        ok = false;
        break;
    }
    if (ok) {
        // Stateful charsets (ISO-2022 and the like) may owe a final shift
        // sequence.
        for (;;) {
            char* dst = out.data() + produced;
            size_t outLeft = out.size() - produced;
            const size_t rc = ::iconv(cd, nullptr, nullptr, &dst, &outLeft);
            produced = out.size() - outLeft;
            if (rc != static_cast<size_t>(-1)) break;
            if (errno != E2BIG) {
                ok = false;
                break;
            }
            out.resize(out.size() * 2);
        }
    }
    ::iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(produced);
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace zorvel::platform
