#include "src/mail/draft/css_filter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "ZorvelSDK-Depends/common/util/string_utils.h"

namespace wan {

// Named rather than anonymous: these helpers share a unity batch with other
// files of the kit.
namespace css_filter_detail {

// @media blocks inside @media blocks, at most.
constexpr int kMaxMediaNesting = 2;

bool IsCssSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp == 0) cp = 0xFFFD;
    // Control characters read as spaces, escaped or not.
    if (cp < 0x20 || cp == 0x7f) cp = ' ';
    // wchar_t holds UTF-32 here; a surrogate or a value past U+10FFFF
    // becomes U+FFFD.
    out += zorvel::StringUtils::ws2s(std::wstring(1, static_cast<wchar_t>(cp)));
}

// The text as a style engine reads it: comments removed (also where an old
// engine would join the two halves of a word around one, which only makes
// more names fail the lists), escapes replaced by their characters, control
// characters made spaces. What is checked is then exactly what is written.
std::string Decode(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '/' && i + 1 < in.size() && in[i + 1] == '*') {
            const size_t end = in.find("*/", i + 2);
            i = end == std::string_view::npos ? in.size() : end + 2;
            continue;
        }
        if (c == '\\') {
            ++i;
            if (i >= in.size()) break;
            if (in[i] == '\n' || in[i] == '\f') {
                ++i;
                continue;
            }
            if (in[i] == '\r') {
                ++i;
                if (i < in.size() && in[i] == '\n') ++i;
                continue;
            }
            if (HexValue(in[i]) >= 0) {
                uint32_t cp = 0;
                for (int n = 0; n < 6 && i < in.size() && HexValue(in[i]) >= 0; ++n, ++i) {
                    cp = cp * 16 + static_cast<uint32_t>(HexValue(in[i]));
                }
                if (i < in.size() && in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
                    i += 2;
                } else if (i < in.size() && IsCssSpace(in[i])) {
                    ++i;
                }
                AppendUtf8(out, cp);
                continue;
            }
            const auto escaped = static_cast<unsigned char>(in[i++]);
            out.push_back(escaped < 0x20 || escaped == 0x7f ? ' ' : static_cast<char>(escaped));
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7f ? ' ' : c);
        ++i;
    }
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsCssSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsCssSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Splits at `separator` outside strings, parentheses and brackets.
std::vector<std::string_view> SplitTopLevel(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    int depth = 0;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            --depth;
        } else if (c == separator && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

const std::unordered_set<std::string_view>& AllowedProperties() {
    static const std::unordered_set<std::string_view> names = {
        // text
        "color", "direction", "letter-spacing", "line-height", "text-align", "text-align-last", "text-decoration",
        "text-decoration-color", "text-decoration-line", "text-decoration-style", "text-indent", "text-transform",
        "white-space", "word-break", "word-spacing", "word-wrap", "overflow-wrap", "hyphens",
        // font
        "font", "font-family", "font-size", "font-style", "font-variant", "font-weight", "font-stretch",
        // background
        "background", "background-color", "background-image", "background-position", "background-repeat",
        "background-size",
        // spacing
        "margin", "margin-top", "margin-right", "margin-bottom", "margin-left", "padding", "padding-top",
        "padding-right", "padding-bottom", "padding-left",
        // borders
        "border", "border-top", "border-right", "border-bottom", "border-left", "border-color", "border-style",
        "border-width", "border-top-color", "border-right-color", "border-bottom-color", "border-left-color",
        "border-top-style", "border-right-style", "border-bottom-style", "border-left-style", "border-top-width",
        "border-right-width", "border-bottom-width", "border-left-width", "border-radius", "border-top-left-radius",
        "border-top-right-radius", "border-bottom-left-radius", "border-bottom-right-radius", "border-collapse",
        "border-spacing",
        // alignment
        "vertical-align", "float", "clear", "position",
        // lists and tables
        "list-style", "list-style-type", "list-style-position", "list-style-image", "table-layout", "caption-side",
        "empty-cells", "width", "height", "min-width", "max-width", "min-height", "max-height"};
    return names;
}

// Functions a value may call: colours, gradients, arithmetic; url() is
// checked on its own.
const std::unordered_set<std::string_view>& AllowedFunctions() {
    static const std::unordered_set<std::string_view> names = {
        "rgb", "rgba", "hsl", "hsla", "calc", "min", "max", "clamp", "url", "linear-gradient", "radial-gradient",
        "repeating-linear-gradient", "repeating-radial-gradient"};
    return names;
}

bool IsNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '_' || u >= 0x80;
}

// A url() argument that loads nothing from a server: a part of this mail or
// an inline picture.
bool UrlArgumentAllowed(std::string_view argument) {
    argument = Trim(argument);
    if (argument.size() >= 2 && (argument.front() == '"' || argument.front() == '\'') &&
        argument.back() == argument.front()) {
        argument = Trim(argument.substr(1, argument.size() - 2));
    }
    // A plain address: nothing a style engine would read as the end of the
    // address or as more syntax.
    for (char c : argument) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '"' || c == '\'' || c == '(' || c == ')' || c == '\\') return false;
    }
    std::string compact;
    for (char c : argument) {
        if (!IsCssSpace(c)) compact.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // One scheme: text after it that reads like a declaration stays out.
    if (compact.find(':', compact.find(':') + 1) != std::string::npos) return false;
    return compact.rfind("cid:", 0) == 0 || compact.rfind("data:image/", 0) == 0;
}

// Every function of the (lower-case) value is allowed and every url() is
// local; strings are skipped. Parentheses balance, and no ";", ":" or
// bracket stands outside a string or a url() (such a value swallows what
// looks like further declarations).
bool FunctionsAllowed(std::string_view value) {
    char quote = 0;
    int depth = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quote) {
            // Strings are names (of fonts): nothing in them that reads as
            // syntax anywhere.
            if (c == quote) {
                quote = 0;
            } else if (std::string_view("();:[]").find(c) != std::string_view::npos) {
                return false;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == ';' || c == '[' || c == ']' || c == ':') return false;
        if (c == ')') {
            if (--depth < 0) return false;
            continue;
        }
        if (c != '(') continue;
        ++depth;
        size_t start = i;
        while (start > 0 && IsNameChar(value[start - 1])) --start;
        const std::string_view name = value.substr(start, i - start);
        if (name.empty()) continue;
        if (AllowedFunctions().count(name) == 0) return false;
        if (name == "url") {
            const size_t close = value.find(')', i + 1);
            if (close == std::string_view::npos) return false;
            if (!UrlArgumentAllowed(value.substr(i + 1, close - i - 1))) return false;
            i = close;
            --depth;
        }
    }
    return quote == 0 && depth == 0;
}

bool HasNegativeLength(std::string_view value) {
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '-') continue;
        const bool starts = i == 0 || IsCssSpace(value[i - 1]) || value[i - 1] == '(' || value[i - 1] == ',';
        const bool number = i + 1 < value.size() &&
                            (std::isdigit(static_cast<unsigned char>(value[i + 1])) || value[i + 1] == '.');
        if (starts && number) return true;
    }
    return false;
}

// Words and marks that must never be written back, in a value or a
// selector.
bool HasForbiddenWord(std::string_view lower) {
    static const std::array<std::string_view, 15> words = {
        "expression", "javascript", "vbscript", "livescript", "behavior", "behaviour", "-moz-binding", "\\",
        "/*", "*/", "<", "@import", "@font-face", "@namespace", "image-set("};
    for (auto word : words) {
        if (lower.find(word) != std::string_view::npos) return true;
    }
    return false;
}

// Text that must never be written back, whatever the property.
bool HasForbiddenText(std::string_view lower) {
    return HasForbiddenWord(lower) || lower.find_first_of("{}>") != std::string_view::npos;
}

// One declaration written back as "name: value", or empty.
std::string FilterDeclaration(std::string_view declaration) {
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) return {};
    const std::string name = Lower(Trim(declaration.substr(0, colon)));
    const std::string_view value = Trim(declaration.substr(colon + 1));
    if (value.empty() || AllowedProperties().count(name) == 0) return {};
    const std::string lower = Lower(value);
    if (HasForbiddenText(lower) || !FunctionsAllowed(lower)) return {};
    std::string_view bare = lower;
    if (const size_t bang = bare.find('!'); bang != std::string_view::npos) {
        if (Trim(bare.substr(bang + 1)) != "important") return {};
        bare = Trim(bare.substr(0, bang));
    }
    // Content stays in its box and in the flow of the page: nothing
    // positioned over the window or pulled outside its place.
    if (name == "position" && bare != "static" && bare != "relative") return {};
    if ((name.rfind("margin", 0) == 0 || name == "text-indent") &&
        (HasNegativeLength(bare) || bare.find('(') != std::string_view::npos)) {
        return {};
    }
    std::string out = name;
    out += ": ";
    out += value;
    return out;
}

std::string FilterDeclarationList(std::string_view decoded) {
    std::string out;
    for (std::string_view part : SplitTopLevel(decoded, ';')) {
        const std::string declaration = FilterDeclaration(Trim(part));
        if (declaration.empty()) continue;
        if (!out.empty()) out += "; ";
        out += declaration;
    }
    return out;
}

// Whether "position", then maybe spaces, then ":" stands in the text.
bool NamesPositionWithColon(std::string_view lower) {
    for (size_t at = lower.find("position"); at != std::string_view::npos; at = lower.find("position", at + 1)) {
        size_t i = at + 8;
        while (i < lower.size() && lower[i] == ' ') ++i;
        if (i < lower.size() && lower[i] == ':') return true;
    }
    return false;
}

// Selectors that only match elements by name, class, id, position and
// state; anything testing attributes (which reads values out through what
// it loads) or carrying markup goes.
std::string FilterSelectorList(std::string_view selectors) {
    std::string out;
    for (std::string_view part : SplitTopLevel(selectors, ',')) {
        const std::string_view selector = Trim(part);
        if (selector.empty() || selector.find_first_of("[]\\<{}\"';@") != std::string_view::npos) continue;
        // A selector loads nothing, but one that reads like a fetch is
        // dropped all the same: no style text we write names an address.
        const std::string lower = Lower(selector);
        if (HasForbiddenWord(lower) || lower.find("url(") != std::string::npos) continue;
        // Nor is one that reads like a positioning declaration, or holds the
        // comment marker a sheet may start with (read again, the sheet
        // would lose it).
        if (NamesPositionWithColon(lower) || lower.find("-->") != std::string::npos) continue;
        if (!out.empty()) out += ", ";
        out += selector;
    }
    return out;
}

// The end of the block opened at `open` (the index of its closing brace, or
// the text's size when it never closes).
size_t BlockEnd(std::string_view text, size_t open) {
    int depth = 0;
    char quote = 0;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) return i;
        }
    }
    return text.size();
}

// The first of `stops` outside strings and parentheses, from `from`.
size_t FindTopLevel(std::string_view text, size_t from, std::string_view stops) {
    int depth = 0;
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (depth == 0 && stops.find(c) != std::string_view::npos) {
            return i;
        }
    }
    return text.size();
}

bool MediaQueryAllowed(std::string_view query) {
    if (query.empty()) return false;
    for (char c : query) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || IsCssSpace(c) || c == '(' || c == ')' || c == ':' || c == ',' || c == '.' ||
              c == '-' || c == '_' || c == '/')) {
            return false;
        }
    }
    const std::string lower = Lower(query);
    if (HasForbiddenText(lower) || lower.find("url") != std::string::npos) return false;
    // Parentheses only around features: no function.
    for (size_t i = 0; i < lower.size(); ++i) {
        if (lower[i] == '(' && i > 0 && IsNameChar(lower[i - 1])) return false;
    }
    return true;
}

std::string FilterRules(std::string_view text, int mediaNesting) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsCssSpace(text[i])) ++i;
        if (i >= text.size()) break;
        // The markers old mail wraps its style sheets in.
        if (text.compare(i, 4, "<!--") == 0) {
            i += 4;
            continue;
        }
        if (text.compare(i, 3, "-->") == 0) {
            i += 3;
            continue;
        }
        const size_t stop = FindTopLevel(text, i, "{;}");
        if (stop >= text.size()) break;
        if (text[stop] != '{') {
            // A statement (@import, @charset, ...) or a stray token.
            i = stop + 1;
            continue;
        }
        const size_t end = BlockEnd(text, stop);
        const std::string_view prelude = Trim(text.substr(i, stop - i));
        const std::string_view body = text.substr(stop + 1, (end < text.size() ? end : text.size()) - stop - 1);
        i = end < text.size() ? end + 1 : text.size();
        if (!prelude.empty() && prelude.front() == '@') {
            const std::string lower = Lower(prelude);
            if (lower.rfind("@media", 0) != 0 || (lower.size() > 6 && IsNameChar(lower[6]))) continue;
            const std::string_view query = Trim(prelude.substr(6));
            if (mediaNesting >= kMaxMediaNesting || !MediaQueryAllowed(query)) continue;
            const std::string inner = FilterRules(body, mediaNesting + 1);
            if (inner.empty()) continue;
            out += "@media ";
            out += query;
            out += " { ";
            out += inner;
            out += " }\n";
            continue;
        }
        const std::string selectors = FilterSelectorList(prelude);
        if (selectors.empty()) continue;
        const std::string declarations = FilterDeclarationList(body);
        if (declarations.empty()) continue;
        out += selectors;
        out += " { ";
        out += declarations;
        out += " }\n";
    }
    if (!out.empty() && out.back() == '\n' && mediaNesting > 0) out.pop_back();
    return out;
}

}  // namespace css_filter_detail

std::string FilterCssDeclarations(std::string_view declarations) {
    return css_filter_detail::FilterDeclarationList(css_filter_detail::Decode(declarations));
}

std::string FilterCssStyleSheet(std::string_view sheet) {
    return css_filter_detail::FilterRules(css_filter_detail::Decode(sheet), 0);
}

}  // namespace wan
