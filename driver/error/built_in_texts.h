// The translation of a built-in error text in the catalogue's default domain;
// the text itself when no catalogue has it.
#pragma once

#include <string>

namespace wan {

std::string TranslateBuiltInText(const char* msgid);

}  // namespace wan
