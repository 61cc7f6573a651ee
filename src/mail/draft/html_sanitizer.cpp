#include "src/mail/draft/html_sanitizer.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "src/mail/draft/css_filter.h"
#include "src/mail/draft/localized_text.h"

namespace wan {

// Named rather than anonymous: these helpers share a unity batch with other
// files of the kit.
namespace html_sanitizer_detail {

// Elements written back, with their tag (attributes are checked apart).
const std::unordered_set<std::string_view>& AllowedTags() {
    static const std::unordered_set<std::string_view> tags = {
        "a",       "abbr",   "address", "article", "aside",   "b",      "bdi",        "bdo",  "big",   "blockquote",
        "br",      "caption", "center", "cite",    "code",    "col",    "colgroup",   "dd",   "del",   "details",
        "dfn",     "div",    "dl",      "dt",      "em",      "figcaption", "figure", "font", "footer", "h1",
        "h2",      "h3",     "h4",      "h5",      "h6",      "header", "hr",         "i",    "img",   "ins",
        "kbd",     "label",  "li",      "main",    "mark",    "nav",    "ol",         "p",    "pre",   "q",
        "s",       "samp",   "section", "small",   "span",    "strike", "strong",     "style", "sub",  "summary",
        "sup",     "table",  "tbody",   "td",      "tfoot",   "th",     "thead",      "tr",   "tt",    "u",
        "ul",      "var",    "wbr"};
    return tags;
}

// Elements dropped together with everything inside them: active content,
// forms and their controls, document-level instructions, foreign content.
const std::unordered_set<std::string_view>& DroppedTags() {
    static const std::unordered_set<std::string_view> tags = {
        "script", "noscript", "iframe", "frame",  "frameset", "object", "embed",  "applet", "param",
        "form",   "input",    "button", "select", "option",   "optgroup", "textarea", "datalist", "keygen",
        "output", "meta",     "link",   "base",   "title",    "template", "svg",    "math",   "audio",
        "video",  "source",   "track",  "canvas", "dialog",   "portal",   "xmp",    "plaintext", "noembed",
        "noframes"};
    return tags;
}

const std::unordered_set<std::string_view>& AllowedAttributes() {
    static const std::unordered_set<std::string_view> names = {
        "align",   "alt",     "bgcolor", "border", "cellpadding", "cellspacing", "cite",   "class",
        "color",   "colspan", "dir",     "face",   "headers",     "height",      "href",   "lang",
        "nowrap",  "rowspan", "scope",  "size",        "span",        "src",    "start",
        "style",   "summary", "target",  "title",  "type",        "valign",      "width",  "background"};
    return names;
}

bool IsUrlAttribute(std::string_view name) {
    return name == "href" || name == "src" || name == "cite" || name == "background";
}

bool IsVoid(std::string_view tag) {
    return tag == "br" || tag == "hr" || tag == "img" || tag == "col" || tag == "wbr";
}

std::string LowerText(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A URL as a browser reads its scheme: without the whitespace and control
// characters it ignores, in lower case.
std::string Compact(std::string_view url) {
    std::string out;
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) continue;
        out.push_back(static_cast<char>(std::tolower(c)));
    }
    return out;
}

bool UrlAllowed(std::string_view tag, std::string_view attribute, std::string_view value) {
    const std::string url = Compact(value);
    const size_t colon = url.find(':');
    const size_t path = url.find_first_of("/?#");
    // No scheme: a relative reference or a fragment.
    if (colon == std::string::npos || (path != std::string::npos && path < colon)) return true;
    const std::string scheme = url.substr(0, colon);
    if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "cid" || scheme == "tel") return true;
    // Inline pictures (also pasted ones) come as data addresses; an image
    // never runs script.
    return scheme == "data" && tag == "img" && attribute == "src" && url.rfind("data:image/", 0) == 0;
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    // Runs without a markup character are copied whole.
    const char* special = attribute ? "&<>\"" : "&<>";
    size_t from = 0;
    while (from < text.size()) {
        const size_t at = text.find_first_of(special, from);
        if (at == std::string_view::npos) {
            out.append(text.substr(from));
            return;
        }
        out.append(text.substr(from, at - from));
        switch (text[at]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += "&quot;"; break;
        }
        from = at + 1;
    }
}

std::string_view TagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return std::string_view(original.data, original.length);
}

// ---------------------------------------------------------------------------
// The pre-pass. The parser's time grows with the square of the nesting depth
// and its tree is freed recursively, so the markup it is given is rewritten
// first: every tag in one plain form, every element it closes closed
// explicitly, at most kMaxDepth elements open at once (deeper tags are
// dropped, their text kept), and the content of elements that are dropped
// whole anyway (scripts, frames, SVG, MathML, comments, ...) left out. What
// the parser sees is this text only, so the rewrite never has to guess how
// the parser would have read the original.

constexpr size_t kMaxDepth = 256;

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What the rewrite needs to know of an element, looked up once per tag.
enum TagFlag : uint16_t {
    kVoid = 1 << 0,            // never kept open by the parser
    kDroppedRawText = 1 << 1,  // text up to its end tag, dropped whole by the writer
    kSpecial = 1 << 2,         // its end tag may close the elements inside it
    kScopeBoundary = 1 << 3,   // an end tag of another element never closes it
    kHeading = 1 << 4,
    kClosesParagraph = 1 << 5,     // its start tag closes an open paragraph
    kLeavesForeignContent = 1 << 6,  // its start tag ends SVG or MathML content
    kClosesItsOwnKind = 1 << 7,      // its start tag closes an open element of its kind
};

uint16_t FlagsOf(std::string_view tag) {
    static const std::unordered_map<std::string_view, uint16_t> flags = [] {
        std::unordered_map<std::string_view, uint16_t> map;
        for (std::string_view t : {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image",
                                   "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"}) {
            map[t] |= kVoid;
        }
        for (std::string_view t : {"script", "noscript", "iframe", "noembed", "noframes", "xmp", "textarea", "title"}) {
            map[t] |= kDroppedRawText;
        }
        for (std::string_view t :
             {"address", "applet", "article", "aside", "blockquote", "button", "caption", "center", "colgroup", "dd",
              "details", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2",
              "h3", "h4", "h5", "h6", "header", "hgroup", "li", "listing", "main", "marquee", "menu", "nav", "object",
              "ol", "p", "pre", "section", "select", "summary", "table", "tbody", "td", "template", "tfoot", "th",
              "thead", "tr", "ul"}) {
            map[t] |= kSpecial;
        }
        for (std::string_view t : {"table", "td", "th", "caption", "template", "object", "applet", "marquee"}) {
            map[t] |= kScopeBoundary;
        }
        for (std::string_view t : {"h1", "h2", "h3", "h4", "h5", "h6"}) map[t] |= kHeading | kClosesItsOwnKind;
        for (std::string_view t :
             {"address", "article", "aside", "blockquote", "center", "details", "dir", "div", "dl", "fieldset",
              "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p", "section",
              "summary", "ul", "pre", "listing", "table", "hr", "h1", "h2", "h3", "h4", "h5", "h6", "dd", "dt",
              "li"}) {
            map[t] |= kClosesParagraph;
        }
        for (std::string_view t :
             {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em", "embed", "h1",
              "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol",
              "p", "pre", "ruby", "s", "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul",
              "var"}) {
            map[t] |= kLeavesForeignContent;
        }
        for (std::string_view t : {"p", "li", "dd", "dt", "option", "tr", "td", "th"}) map[t] |= kClosesItsOwnKind;
        return map;
    }();
    const auto it = flags.find(tag);
    return it == flags.end() ? 0 : it->second;
}

struct Tag {
    bool end = false;
    std::string name;        // lower case
    std::string attributes;  // written out: ` name="value"` each
    size_t next = 0;         // where the text after the tag starts
    bool valid = true;       // a name the writer can know
};

char LowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.')) return false;
    }
    return true;
}

// Reads the tag at `at` ("<" followed by a letter, or "</" followed by one)
// as the HTML tokenizer does. False when the text ends inside it (the
// parser drops such a tag).
bool ReadTag(std::string_view html, size_t at, Tag& tag) {
    size_t i = at + 1;
    tag.attributes.clear();
    tag.end = html[i] == '/';
    if (tag.end) ++i;
    const size_t nameStart = i;
    while (i < html.size() && !IsHtmlSpace(html[i]) && html[i] != '/' && html[i] != '>') ++i;
    tag.name.clear();
    for (size_t k = nameStart; k < i; ++k) tag.name.push_back(LowerChar(html[k]));
    tag.valid = IsPlainName(tag.name);
    while (true) {
        while (i < html.size() && (IsHtmlSpace(html[i]) || html[i] == '/')) ++i;
        if (i >= html.size()) return false;
        if (html[i] == '>') {
            tag.next = i + 1;
            return true;
        }
        const size_t attrStart = i++;
        while (i < html.size() && !IsHtmlSpace(html[i]) && html[i] != '/' && html[i] != '>' && html[i] != '=') ++i;
        const std::string_view name = html.substr(attrStart, i - attrStart);
        while (i < html.size() && IsHtmlSpace(html[i])) ++i;
        std::string_view value;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && IsHtmlSpace(html[i])) ++i;
            if (i >= html.size()) return false;
            if (html[i] == '"' || html[i] == '\'') {
                const char quote = html[i++];
                const size_t close = html.find(quote, i);
                if (close == std::string_view::npos) return false;
                value = html.substr(i, close - i);
                i = close + 1;
            } else {
                const size_t valueStart = i;
                while (i < html.size() && !IsHtmlSpace(html[i]) && html[i] != '>') ++i;
                value = html.substr(valueStart, i - valueStart);
            }
        }
        if (tag.end || !IsPlainName(name)) continue;
        tag.attributes += ' ';
        for (char c : name) tag.attributes.push_back(LowerChar(c));
        tag.attributes += "=\"";
        for (size_t from = 0; from <= value.size();) {
            const size_t quote = value.find('"', from);
            if (quote == std::string_view::npos) {
                tag.attributes.append(value.substr(from));
                break;
            }
            tag.attributes.append(value.substr(from, quote - from));
            tag.attributes += "&quot;";
            from = quote + 1;
        }
        tag.attributes += '"';
    }
}

// Where the raw text of `tag` ends: its "</tag" followed by a space, "/"
// or ">", or the end of the text.
size_t RawTextEnd(std::string_view html, size_t from, std::string_view tag) {
    size_t i = from;
    while ((i = html.find("</", i)) != std::string_view::npos) {
        const size_t after = i + 2 + tag.size();
        if (after <= html.size()) {
            bool same = true;
            for (size_t k = 0; k < tag.size() && same; ++k) same = LowerChar(html[i + 2 + k]) == tag[k];
            if (same && (after == html.size() || IsHtmlSpace(html[after]) || html[after] == '/' || html[after] == '>')) {
                return i;
            }
        }
        i += 2;
    }
    return html.size();
}

// The end of the markup declaration, processing instruction or bogus
// comment at `at`: after the comment's "-->" (or "--!>"), else after the
// next ">", else the end of the text.
size_t MarkupDeclarationEnd(std::string_view html, size_t at) {
    if (html.compare(at, 4, "<!--") == 0) {
        size_t i = at + 2;
        while (i < html.size()) {
            const size_t dash = html.find("--", i);
            if (dash == std::string_view::npos) return html.size();
            if (dash + 2 < html.size() && html[dash + 2] == '>') return dash + 3;
            if (dash + 3 < html.size() && html[dash + 2] == '!' && html[dash + 3] == '>') return dash + 4;
            i = dash + 1;
        }
        return html.size();
    }
    const size_t close = html.find('>', at);
    return close == std::string_view::npos ? html.size() : close + 1;
}

class DepthBoundRewriter {
public:
    explicit DepthBoundRewriter(std::string_view html) : html_(html) {
        out_.reserve(html.size());
        stack_.reserve(kMaxDepth);
    }

    std::string Run() {
        size_t i = 0;
        while (i < html_.size()) {
            const size_t lt = html_.find('<', i);
            const size_t textEnd = lt == std::string_view::npos ? html_.size() : lt;
            out_.append(html_.substr(i, textEnd - i));
            if (lt == std::string_view::npos) break;
            i = Markup(lt);
        }
        while (!stack_.empty()) Pop();
        return std::move(out_);
    }

private:
    struct Open {
        std::string name;
        uint16_t flags;
    };

    // Handles what starts at the "<" at `at`; returns where the text goes on.
    size_t Markup(size_t at) {
        const char next = at + 1 < html_.size() ? html_[at + 1] : '\0';
        if (next == '!' || next == '?') return MarkupDeclarationEnd(html_, at);
        const bool end = next == '/';
        const char first = end ? (at + 2 < html_.size() ? html_[at + 2] : '\0') : next;
        if (!IsAsciiAlpha(first)) {
            if (end) return first == '>' ? at + 3 : MarkupDeclarationEnd(html_, at);
            out_ += "&lt;";
            return at + 1;
        }
        Tag& tag = tag_;
        if (!ReadTag(html_, at, tag)) return html_.size();
        if (!tag.valid) return tag.next;
        const uint16_t flags = FlagsOf(tag.name);
        if (tag.end) {
            EndTag(tag.name, flags);
            return tag.next;
        }
        if (tag.name == "plaintext") return html_.size();
        if (flags & kDroppedRawText) return AfterRawText(tag.next, tag.name);
        if (tag.name == "svg" || tag.name == "math") return SkipForeign(tag.next);
        if (tag.name == "style") {
            const size_t close = RawTextEnd(html_, tag.next, "style");
            if (stack_.size() < kMaxDepth) {
                out_ += "<style>";
                out_.append(html_.substr(tag.next, close - tag.next));
                out_ += "</style>";
            }
            return AfterRawText(tag.next, "style");
        }
        StartTag(tag, flags);
        return tag.next;
    }

    // Where the text goes on after the raw text from `from` and its end tag.
    size_t AfterRawText(size_t from, const std::string& name) {
        const size_t close = RawTextEnd(html_, from, name);
        if (close >= html_.size()) return close;
        return ReadTag(html_, close, closing_) ? closing_.next : html_.size();
    }

    // SVG and MathML are dropped with their content: up to the end tag that
    // closes the outermost one, or a tag that ends foreign content.
    size_t SkipForeign(size_t from) {
        int depth = 1;
        size_t i = from;
        while (i < html_.size()) {
            const size_t lt = html_.find('<', i);
            if (lt == std::string_view::npos) return html_.size();
            const char next = lt + 1 < html_.size() ? html_[lt + 1] : '\0';
            if (next == '!') {
                if (html_.compare(lt, 9, "<![CDATA[") == 0) {
                    const size_t close = html_.find("]]>", lt + 9);
                    i = close == std::string_view::npos ? html_.size() : close + 3;
                } else {
                    i = MarkupDeclarationEnd(html_, lt);
                }
                continue;
            }
            const bool end = next == '/';
            const char first = end ? (lt + 2 < html_.size() ? html_[lt + 2] : '\0') : next;
            if (!IsAsciiAlpha(first)) {
                i = lt + 1;
                continue;
            }
            if (!ReadTag(html_, lt, closing_)) return html_.size();
            if (!closing_.end && (FlagsOf(closing_.name) & kLeavesForeignContent)) return lt;
            if (closing_.name == "svg" || closing_.name == "math") depth += closing_.end ? -1 : 1;
            if (depth == 0) return closing_.next;
            i = closing_.next;
        }
        return html_.size();
    }

    static bool SameKind(const Open& top, const std::string& name, uint16_t flags) {
        if (top.name == name) return true;
        if ((top.flags & kHeading) && (flags & kHeading)) return true;
        if ((top.name == "td" || top.name == "th") && (name == "td" || name == "th")) return true;
        return (top.name == "dd" || top.name == "dt") && (name == "dd" || name == "dt");
    }

    void StartTag(const Tag& tag, uint16_t flags) {
        const std::string& name = tag.name;
        // The document's own elements are the parser's; their attributes
        // are never written.
        if (name == "html" || name == "head" || name == "body") return;
        if (!stack_.empty()) {
            const Open& top = stack_.back();
            if (((flags & kClosesItsOwnKind) && SameKind(top, name, flags)) ||
                (top.name == "p" && (flags & kClosesParagraph))) {
                Pop();
            }
        }
        const bool isVoid = flags & kVoid;
        if (!isVoid && stack_.size() >= kMaxDepth) {
            ++dropped_[name];
            return;
        }
        out_ += '<';
        out_ += name;
        out_ += tag.attributes;
        out_ += '>';
        if (!isVoid) stack_.push_back({name, flags});
    }

    void EndTag(const std::string& name, uint16_t flags) {
        if (name == "html" || name == "head" || name == "body") return;
        if (name == "br") {
            out_ += "<br>";
            return;
        }
        if (flags & kVoid) return;
        if (!dropped_.empty()) {
            if (auto it = dropped_.find(name); it != dropped_.end() && it->second > 0) {
                if (--it->second == 0) dropped_.erase(it);
                return;
            }
        }
        const bool special = flags & kSpecial;
        for (size_t k = stack_.size(); k-- > 0;) {
            const Open& open = stack_[k];
            if (open.name == name) {
                while (stack_.size() > k) Pop();
                return;
            }
            if (open.flags & (special ? kScopeBoundary : kSpecial)) return;
        }
    }

    void Pop() {
        out_ += "</";
        out_ += stack_.back().name;
        out_ += '>';
        stack_.pop_back();
    }

    std::string_view html_;
    std::string out_;
    std::vector<Open> stack_;
    std::unordered_map<std::string, size_t> dropped_;
    Tag tag_;
    Tag closing_;
};

// ---------------------------------------------------------------------------
// The writer: the parser's tree back to markup, with an explicit stack.

void WriteAttributes(const GumboElement& element, std::string_view tag, std::string& out) {
    for (unsigned int i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        // The parser gives attribute names in lower case.
        const std::string_view name = attribute->name;
        if (AllowedAttributes().count(name) == 0) continue;
        const std::string_view value = attribute->value ? attribute->value : "";
        if (IsUrlAttribute(name) && !UrlAllowed(tag, name, value)) continue;
        out += ' ';
        out += name;
        out += "=\"";
        if (name == "style") {
            const std::string filtered = FilterCssDeclarations(value);
            if (filtered.empty()) {
                out.resize(out.size() - name.size() - 3);
                continue;
            }
            AppendEscaped(out, filtered, true);
        } else {
            AppendEscaped(out, value, true);
        }
        out += '"';
    }
}

void WriteTree(const GumboNode* document, std::string& out) {
    struct Frame {
        const GumboVector* children;
        unsigned int next;
        std::string_view close;  // the element's name, empty when unwrapped
    };
    std::vector<Frame> stack;
    stack.push_back({&document->v.document.children, 0, {}});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.children->length) {
            if (!frame.close.empty()) {
                out += "</";
                out += frame.close;
                out += '>';
            }
            stack.pop_back();
            continue;
        }
        const auto* node = static_cast<const GumboNode*>(frame.children->data[frame.next++]);
        switch (node->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE: AppendEscaped(out, node->v.text.text, false); break;
            case GUMBO_NODE_ELEMENT: {
                const GumboElement& element = node->v.element;
                if (element.tag_namespace != GUMBO_NAMESPACE_HTML) break;
                const std::string lowered = element.tag == GUMBO_TAG_UNKNOWN ? LowerText(TagName(element)) : "";
                const std::string_view name = element.tag == GUMBO_TAG_UNKNOWN
                                                  ? std::string_view(lowered)
                                                  : std::string_view(gumbo_normalized_tagname(element.tag));
                if (DroppedTags().count(name) > 0) break;
                const auto allowed = AllowedTags().find(name);
                if (allowed == AllowedTags().end()) {
                    stack.push_back({&element.children, 0, {}});
                    break;
                }
                // The list's own copy of the name outlives this element.
                const std::string_view tag = *allowed;
                if (tag == "style") {
                    std::string sheet;
                    for (unsigned int i = 0; i < element.children.length; ++i) {
                        const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
                        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
                            sheet += child->v.text.text;
                        }
                    }
                    // The filtered sheet holds no "<", so it cannot end the
                    // element early.
                    const std::string filtered = FilterCssStyleSheet(sheet);
                    if (!filtered.empty()) {
                        out += "<style>";
                        out += filtered;
                        out += "</style>";
                    }
                    break;
                }
                out += '<';
                out += tag;
                WriteAttributes(element, tag, out);
                out += '>';
                if (!IsVoid(tag)) stack.push_back({&element.children, 0, tag});
                break;
            }
            case GUMBO_NODE_DOCUMENT:
            case GUMBO_NODE_COMMENT:
            case GUMBO_NODE_TEMPLATE: break;
        }
    }
}

// The longest prefix of `text` of at most `limit` bytes that does not end
// inside a UTF-8 sequence.
size_t Utf8Prefix(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace html_sanitizer_detail

std::string SanitizeMailHtml(const std::string& html) {
    namespace detail = html_sanitizer_detail;
    if (html.empty()) return html;
    const size_t kept = detail::Utf8Prefix(html, kMaxSanitizedHtmlBytes);
    const std::string bounded = detail::DepthBoundRewriter(std::string_view(html.data(), kept)).Run();
    GumboOptions options = kGumboDefaultOptions;
    // Errors are not read; recording them only costs time and memory.
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, bounded.data(), bounded.size());
    if (!output) return std::string();
    std::string out;
    out.reserve(bounded.size());
    detail::WriteTree(output->document, out);
    gumbo_destroy_output(&options, output);
    if (kept < html.size()) {
        out += "<p>";
        out += EscapeHtmlText(LocalizedText("The rest of this message is too long to be shown here."));
        out += "</p>";
    }
    return out;
}

std::string EscapeHtmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\'') {
            out += "&#39;";
        } else {
            html_sanitizer_detail::AppendEscaped(out, std::string_view(&c, 1), true);
        }
    }
    return out;
}

void AppendEscapedAddress(std::string& out, const std::string& name, const std::string& email) {
    out += EscapeHtmlText(name);
    out += " &lt;";
    out += EscapeHtmlText(email);
    out += "&gt;";
}

}  // namespace wan
