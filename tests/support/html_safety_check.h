// An independent check of sanitised mail HTML, shared by the sanitiser's
// tests and its fuzz target: the text is parsed again (as the editor page
// would parse it) and every element, attribute and piece of style is held
// against what may run script, load from a server or cover the page.
// Returns the first problem found, empty when there is none.
#pragma once

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenrak::test {

// Parses HTML with Gumbo and walks the resulting tree, stopping at the first violation and
// describing it in a string. CheckSanitizedHtml drives the walk: it sends address attributes to
// HtmlCheckUrlSafe, and style attributes and the text of style elements to CheckCssText. Both
// compare with lower-case literals, so text is folded first; this helper does that for names and
// styles, while the address check folds as it copies. The lambda takes unsigned char because
// std::tolower is undefined for the negative values a plain char can hold.
inline std::string HtmlCheckLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Style text (an attribute's or a sheet's) that loads nothing, runs nothing
// and places nothing over the page. The sanitiser writes style without
// escapes or comments, so those are problems in themselves.
inline std::string CheckCssText(std::string_view css) {
    const std::string lower = HtmlCheckLower(css);
    // A plain substring search: a word counts even inside a longer name, and the order of this
    // list, not of the text, decides which one is reported.
    for (std::string_view word : {"\\", "/*", "<", "expression", "javascript", "vbscript", "behavior", "-moz-binding",
                                  "@import", "@font-face", "image-set(", "@namespace"}) {
        if (lower.find(word) != std::string::npos) return "style holds \"" + std::string(word) + "\"";
    }
    for (size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 4)) {
        std::string argument;
        // The argument ends at the first closing bracket or at the end of the text. With blanks
        // and quotes dropped, url( "CID:a1" ) is tested as cid:a1 and passes; an empty argument is
        // reported.
        for (size_t i = at + 4; i < lower.size() && lower[i] != ')'; ++i) {
            if (lower[i] != ' ' && lower[i] != '"' && lower[i] != '\'') argument.push_back(lower[i]);
        }
        if (argument.rfind("cid:", 0) != 0 && argument.rfind("data:image/", 0) != 0) {
            return "style loads " + argument;
        }
    }
    for (size_t at = lower.find("position"); at != std::string::npos; at = lower.find("position", at + 8)) {
        size_t i = at + 8;
        while (i < lower.size() && lower[i] == ' ') ++i;
        // The word without a colon after it sets no property, so the search moves on to the next
        // occurrence.
        if (i >= lower.size() || lower[i] != ':') continue;
        ++i;
        while (i < lower.size() && lower[i] == ' ') ++i;
        const std::string_view value = std::string_view(lower).substr(i);
        // Only the start of the value is compared, so "fixed !important" is caught too, while
        // "background-position: 0 0" also gets here and passes on its value.
        if (value.rfind("fixed", 0) == 0 || value.rfind("absolute", 0) == 0 || value.rfind("sticky", 0) == 0) {
            return "style positions content over the page";
        }
    }
    return {};
}

// A URL attribute's value: no scheme, or one that only links or names a
// part of the mail; a data address only as a picture.
inline bool HtmlCheckUrlSafe(std::string_view tag, std::string_view attribute, std::string_view value) {
    std::string url;
    // Browsers ignore tabs and line breaks inside an address, so blanks and control bytes go
    // before the scheme is read: "Java", a tab and "Script:x" become javascript:x.
    for (unsigned char c : value) {
        if (c > 0x20 && c != 0x7f) url.push_back(static_cast<char>(std::tolower(c)));
    }
    const size_t colon = url.find(':');
    const size_t path = url.find_first_of("/?#");
    // A colon after the first /, ? or # is not the end of a scheme: in a/b:c the slash is at 1 and
    // the colon at 3, so the address is relative.
    if (colon == std::string::npos || (path != std::string::npos && path < colon)) return true;
    const std::string scheme = url.substr(0, colon);
    if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "cid" || scheme == "tel") return true;
    // The tag and attribute are compared as they come, so the caller must pass them in lower case.
    return scheme == "data" && tag == "img" && attribute == "src" && url.rfind("data:image/", 0) == 0;
}

inline std::string CheckSanitizedHtml(const std::string& html, size_t maxDepth = 1024) {
    static const std::vector<std::string_view> forbiddenTags = {
        "script", "iframe", "frame", "frameset", "object", "embed", "applet", "form", "input", "button", "select",
        "textarea", "meta", "link", "base", "svg", "math", "template", "noscript", "audio", "video", "source",
        "portal", "dialog", "param", "isindex", "keygen", "marquee", "xmp", "plaintext", "image"};
    static const std::vector<std::string_view> forbiddenAttributes = {
        "srcset", "formaction", "action", "xlink:href", "http-equiv", "ping", "poster", "data", "lowsrc", "dynsrc",
        "id", "name", "content", "srcdoc", "xmlns"};
    // The nodes and their strings belong to this output. Problems are therefore copied into a
    // std::string, and the walk ends with break, not return, so that the output is always released
    // below.
    GumboOutput* output = gumbo_parse(html.c_str());
    std::string problem;
    struct Item {
        const GumboNode* node;
        size_t depth;
    };
    // An explicit stack, so that deeply nested input does not turn into deep recursion in this
    // walk.
    std::vector<Item> stack = {{output->document, 0}};
    while (!stack.empty() && problem.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        const GumboVector* children = nullptr;
        if (item.node->type == GUMBO_NODE_DOCUMENT) {
            children = &item.node->v.document.children;
        } else if (item.node->type == GUMBO_NODE_ELEMENT || item.node->type == GUMBO_NODE_TEMPLATE) {
            const GumboElement& element = item.node->v.element;
            // Tested before the tag name, so an svg element is reported as foreign content and not
            // by name.
            if (element.tag_namespace != GUMBO_NAMESPACE_HTML) {
                problem = "foreign content";
                break;
            }
            std::string tag;
            // Gumbo's normalized name is empty for a tag it does not know, so the name is cut from
            // the source text instead: a tag written as Foo-Bar x=1 gives foo-bar.
            if (element.tag != GUMBO_TAG_UNKNOWN) {
                tag = gumbo_normalized_tagname(element.tag);
            } else {
                GumboStringPiece original = element.original_tag;
                gumbo_tag_from_original_text(&original);
                tag = HtmlCheckLower(std::string_view(original.data, original.length));
            }
            if (item.node->type == GUMBO_NODE_TEMPLATE ||
                std::find(forbiddenTags.begin(), forbiddenTags.end(), tag) != forbiddenTags.end()) {
                problem = "element " + tag;
                break;
            }
            // The document is at depth 0 and the html element at 1; an element at exactly maxDepth
            // still passes.
            if (item.depth > maxDepth) {
                problem = "nested deeper than " + std::to_string(maxDepth);
                break;
            }
            for (unsigned int i = 0; i < element.attributes.length && problem.empty(); ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                const std::string name = HtmlCheckLower(attribute->name);
                const std::string_view value = attribute->value ? attribute->value : "";
                // The prefix covers event handlers without listing them, and rejects any other
                // attribute whose name starts with "on".
                if (name.rfind("on", 0) == 0 ||
                    std::find(forbiddenAttributes.begin(), forbiddenAttributes.end(), name) !=
                        forbiddenAttributes.end()) {
                    problem = "attribute " + name + " of " + tag;
                } else if ((name == "href" || name == "src" || name == "background" || name == "cite") &&
                           !HtmlCheckUrlSafe(tag, name, value)) {
                    problem = "address " + std::string(value) + " in " + tag;
                } else if (name == "style") {
                    problem = CheckCssText(value);
                }
            }
            if (tag == "style") {
                for (unsigned int i = 0; i < element.children.length && problem.empty(); ++i) {
                    const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
                    // The walk below ignores text nodes, so a sheet's text has to be checked here,
                    // from its parent.
                    if (child->type == GUMBO_NODE_TEXT) problem = CheckCssText(child->v.text.text);
                }
            }
            children = &element.children;
        }
        if (children) {
            // Pushed last to first, so that the first child is popped next and the problem
            // reported is the first in document order. Testing i before the decrement ends the
            // unsigned count at 0.
            for (unsigned int i = children->length; i-- > 0;) {
                stack.push_back({static_cast<const GumboNode*>(children->data[i]), item.depth + 1});
            }
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return problem;
}

}  // namespace quenrak::test
