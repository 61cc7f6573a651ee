// The style filter of the mail HTML sanitiser. Outside CSS is never passed
// through: it is decoded (CSS escapes and comments) and read as rules and
// declarations, and only what is on an allow-list is written back, in plain
// text (no escape, no comment, no "<"):
//   - properties of text, font, colour, background colour, spacing, borders,
//     alignment, list and table layout;
//   - values whose functions are colours, gradients and arithmetic, and
//     url(...) only of "cid:" and "data:image/..." (nothing that fetches from
//     a server); no "expression", "behavior", "-moz-binding", script scheme,
//     "position" other than static or relative, negative margins or indents;
//   - style sheets keep plain rules and @media blocks of such rules; every
//     other at-rule (@import, @font-face, ...) and every rule whose selector
//     tests attributes goes.
//
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace wan {

// The declarations of a `style` attribute (its HTML references already
// decoded); empty when none stays.
std::string FilterCssDeclarations(std::string_view declarations);

// The text of a `<style>` element; empty when no rule stays.
std::string FilterCssStyleSheet(std::string_view sheet);

}  // namespace wan
