// The pinyin forms a contact is stored with, whoever writes it: those the
// service writes with every contact it stores ("nameInPinyin",
// "nameInJianpin") and the contact screens write, all in lower case. The
// shared converter keeps the case of Latin letters ("Zoe", "ZhangSan"), so
// a contact written here before the service answered would sort apart
// from the same name written by a screen or the service (the list sorts
// its pinyin column by byte).
#pragma once

#include <string>

#include "driver/util/pinyin.h"

namespace wan {

inline std::string LowerAsciiOf(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

inline std::string ContactPinyinOf(const std::string& name) { return LowerAsciiOf(PinyinOfString(name)); }
inline std::string ContactJianpinOf(const std::string& name) { return LowerAsciiOf(JianpinOfString(name)); }

}  // namespace wan
