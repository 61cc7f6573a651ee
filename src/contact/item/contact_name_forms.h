// The pinyin forms a contact is stored with, whoever writes it here (the
// item sync, the contact item, the module's saves, the address-book
// conversion): the shared converter's full pinyin and initials as they
// stand, Latin letters keeping their case, the same forms the contact
// screens write, so that a contact keeps its place and letter whichever of
// them wrote it last.
#pragma once

#include <string>

#include "driver/util/pinyin.h"

namespace wan {

inline std::string ContactPinyinOf(const std::string& name) { return PinyinOfString(name); }
inline std::string ContactJianpinOf(const std::string& name) { return JianpinOfString(name); }

}  // namespace wan
