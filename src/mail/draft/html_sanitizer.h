// The one cleaner of mail HTML that the core applies before it places
// someone else's markup where a script bridge lives (a quoted body in the
// compose editor, a quote folded into a draft's own text, the body of a
// copied mail), and the escape for plain texts inserted into HTML (names,
// addresses, subjects). Every caller goes through `SanitizeMailHtml`.
//
// `SanitizeMailHtml` parses the text as an HTML document (gumbo) and writes
// back only allow-listed elements with allow-listed attributes: no script,
// no event handler, no "javascript:" (or other non-allow-listed) URL, no
// iframe, object, embed, form or form control, no meta, link or base, and no
// SVG or MathML content. Elements outside the list that are mere containers
// are unwrapped (their children kept); the dangerous ones are dropped with
// their content. The result is a fragment (the document's body and its
// style sheets), never a whole document.
//
// Style is filtered, not passed (css_filter.h): style sheets and `style`
// attributes keep only allow-listed properties with values that load
// nothing from a server and place nothing over the page.
//
// Bounded for any input: HTML over kMaxSanitizedHtmlBytes is cut to its
// first kMaxSanitizedHtmlBytes (at a character boundary) and a short notice
// says the rest is not shown; before parsing, tags are rewritten so that at
// most 256 elements are open at once (deeper tags are dropped, their text
// kept); the tree is written without recursion.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace wan {

inline constexpr size_t kMaxSanitizedHtmlBytes = 2 * 1024 * 1024;

std::string SanitizeMailHtml(const std::string& html);

// `&`, `<`, `>`, `"` and `'` as character references.
std::string EscapeHtmlText(const std::string& text);

// Appends "name &lt;address&gt;" with both texts escaped, as the headers of
// quoted mails show a person.
void AppendEscapedAddress(std::string& out, const std::string& name, const std::string& email);

// Appends the people of `rows` (anything with `name()` and `email()`, null
// entries skipped) as escaped addresses separated by ", ".
template <class Rows>
void AppendEscapedAddressList(std::string& out, const Rows& rows) {
    bool first = true;
    for (const auto& row : rows) {
        if (!row) continue;
        if (!first) out += ", ";
        first = false;
        AppendEscapedAddress(out, row->name(), row->email());
    }
}

}  // namespace wan
