// The syllable table of the pinyin conversion: 421 syllables in byte order of
// their names; a syllable's position is its index. Each character is listed
// once, under its primary (most common) reading. Generated at build time from
// Unihan's readings.
#pragma once

#include <cstddef>

struct PinyinEntry {
    // First letter upper case, the rest lower case; u-umlaut is written v.
    const char* name;
    // The characters (UTF-16 code units) read with this syllable.
    const wchar_t* characters;
};

constexpr std::size_t kPinyinSyllableCount = 421;

extern const PinyinEntry pinyinTable[kPinyinSyllableCount];
