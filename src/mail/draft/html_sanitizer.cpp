#include "src/mail/draft/html_sanitizer.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace wan {

namespace {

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

std::string Lower(std::string_view text) {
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

bool StyleAllowed(std::string_view value) {
    const std::string style = Compact(value);
    return style.find("expression(") == std::string::npos && style.find("javascript:") == std::string::npos &&
           style.find("vbscript:") == std::string::npos && style.find("behavior:") == std::string::npos &&
           style.find("-moz-binding") == std::string::npos;
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (attribute) {
                    out += "&quot;";
                } else {
                    out.push_back(c);
                }
                break;
            default: out.push_back(c);
        }
    }
}

std::string_view TagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return std::string_view(original.data, original.length);
}

void Write(const GumboNode* node, std::string& out);

void WriteChildren(const GumboElement& element, std::string& out) {
    for (unsigned int i = 0; i < element.children.length; ++i) {
        Write(static_cast<const GumboNode*>(element.children.data[i]), out);
    }
}

void WriteElement(const GumboElement& element, std::string& out) {
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML) return;
    const std::string tag = Lower(TagName(element));
    if (DroppedTags().count(tag) > 0) return;
    if (AllowedTags().count(tag) == 0) {
        WriteChildren(element, out);
        return;
    }
    out += '<';
    out += tag;
    for (unsigned int i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        const std::string name = Lower(attribute->name);
        if (AllowedAttributes().count(name) == 0) continue;
        const std::string_view value = attribute->value ? attribute->value : "";
        if (IsUrlAttribute(name) && !UrlAllowed(tag, name, value)) continue;
        if (name == "style" && !StyleAllowed(value)) continue;
        out += ' ';
        out += name;
        out += "=\"";
        AppendEscaped(out, value, true);
        out += '"';
    }
    out += '>';
    if (IsVoid(tag)) return;
    if (tag == "style") {
        // The parser ended the sheet at its first "</style", so its text
        // cannot close the element early; it is written as it came.
        for (unsigned int i = 0; i < element.children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
            if (child->type == GUMBO_NODE_TEXT) out += child->v.text.text;
        }
    } else {
        WriteChildren(element, out);
    }
    out += "</";
    out += tag;
    out += '>';
}

void Write(const GumboNode* node, std::string& out) {
    switch (node->type) {
        case GUMBO_NODE_DOCUMENT: {
            for (unsigned int i = 0; i < node->v.document.children.length; ++i) {
                Write(static_cast<const GumboNode*>(node->v.document.children.data[i]), out);
            }
            break;
        }
        case GUMBO_NODE_ELEMENT: WriteElement(node->v.element, out); break;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE: AppendEscaped(out, node->v.text.text, false); break;
        case GUMBO_NODE_COMMENT:
        case GUMBO_NODE_TEMPLATE: break;
    }
}

}  // namespace

std::string SanitizeMailHtml(const std::string& html) {
    if (html.empty()) return html;
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    if (!output) return std::string();
    std::string out;
    out.reserve(html.size());
    Write(output->document, out);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return out;
}

std::string EscapeHtmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\'') {
            out += "&#39;";
        } else {
            AppendEscaped(out, std::string_view(&c, 1), true);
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
