// Pinyin of UTF-8 text, for search keys and group letters.
#pragma once

#include <string>

namespace zorvel_gen {

class PinyinConverter {
public:
    virtual ~PinyinConverter() = default;

    // The full pinyin of the text.
    static std::string pinyin(const std::string& text);
    // The initials only.
    static std::string jianpin(const std::string& text);
};

}  // namespace zorvel_gen
