// The application's own URL scheme, "quenrak": the reader's mail pages and
// the pages and assets the program ships are served under it. The web
// engine learns a scheme's rules only before the application object exists,
// so every program with a web view registers it first thing in main.
#pragma once

namespace zorvel {

inline constexpr char kQuenrakScheme[] = "quenrak";

// Registers "quenrak" (host syntax, secure, local: a page of the web can
// neither load nor link to it). Call once, before QApplication is made.
void registerQuenrakUrlScheme();

}  // namespace zorvel
