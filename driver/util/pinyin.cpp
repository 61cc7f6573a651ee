#include "driver/util/pinyin.h"

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/pinyin/pinyin.h"
#include "driver/zorvel_gen/pinyin_converter.h"

namespace wan {

std::string PinyinOfString(const std::string& text) { return pinYinConvert(zorvel::StringUtils::s2ws(text)); }

std::string JianpinOfString(const std::string& text) { return jianPinConvert(zorvel::StringUtils::s2ws(text)); }

}  // namespace wan

namespace zorvel_gen {

std::string PinyinConverter::pinyin(const std::string& text) { return wan::PinyinOfString(text); }

std::string PinyinConverter::jianpin(const std::string& text) { return wan::JianpinOfString(text); }

}  // namespace zorvel_gen
