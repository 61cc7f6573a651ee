// Pinyin of UTF-8 text, for search keys and group letters (contacts, the
// company directory, the cloud drive, the web container).
#pragma once

#include <string>

namespace wan {

// The full pinyin of the text. Bytes that are not valid UTF-8 read as
// U+FFFD, which has no pinyin.
std::string PinyinOfString(const std::string& text);
// The pinyin initials.
std::string JianpinOfString(const std::string& text);

}  // namespace wan
