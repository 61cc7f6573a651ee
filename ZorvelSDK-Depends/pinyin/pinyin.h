// Pinyin of names, for the derived search columns of contacts, attendees and
// company members: the full pinyin ("ZhangSan") and the initials ("ZS").
//
// A plain lookup per character: one syllable per Chinese character (its
// primary reading), no tones, no word segmentation. Callable from any thread.
#pragma once

#include <string>

#include "ZorvelSDK-Depends/export.h"

// Each element of `text` is one UTF-16 code unit; an element above 0xFFFF is
// taken as the code point it is, like the two surrogates that would encode it.
// Characters up to U+00FE pass unchanged, case kept ("José" stays "José",
// as UTF-8); a Chinese character gives its syllable ("Zhang"); any other unit the table
// spans gives "#"; units above the table's range (full-width forms, for
// example) are dropped.
ZORVEL_EXPORT std::string pinYinConvert(const std::wstring& text);

// The same with each syllable's first letter only: 张三 gives "ZS".
ZORVEL_EXPORT std::string jianPinConvert(const std::wstring& text);

// Frees the lookup cache; the next conversion builds it again. Waits for
// conversions running on other threads to finish with the cache.
ZORVEL_EXPORT void clearCache();
