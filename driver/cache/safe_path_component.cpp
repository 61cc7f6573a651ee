#include "driver/cache/safe_path_component.h"

namespace wan {

namespace {

constexpr size_t kMaxComponentBytes = 255;  // NAME_MAX of the usual file systems
constexpr size_t kMaxKeptExtension = 32;

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The longest prefix of at most `limit` bytes that does not end inside a
// UTF-8 sequence.
std::string utf8Prefix(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    while (cut > 0 && isContinuationByte(static_cast<unsigned char>(text[cut]))) --cut;
    return text.substr(0, cut);
}

}  // namespace

std::string SafePathComponent(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(c < 0x20 || c == 0x7F || ch == '/' || ch == '\\' ? '_' : ch);
    }
    if (out.empty()) return "_";
    if (out[0] == '.') out[0] = '_';
    if (out.size() <= kMaxComponentBytes) return out;

    const size_t dot = out.rfind('.');
    std::string extension;
    if (dot != std::string::npos && dot > 0 && out.size() - dot <= kMaxKeptExtension) extension = out.substr(dot);
    return utf8Prefix(out.substr(0, out.size() - extension.size()), kMaxComponentBytes - extension.size()) +
           extension;
}

}  // namespace wan
