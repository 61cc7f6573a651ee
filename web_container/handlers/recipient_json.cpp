#include "web_container/handlers/recipient_json.h"

#include <cstdio>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/util/avatar_color.h"
#include "driver/util/pinyin.h"

namespace wan {

namespace {

std::string lowerPinyin(const std::string& text) {
    std::string pinyin = PinyinOfString(text);
    return zorvel::StringUtils::to_lowercase(pinyin);
}

}  // namespace

std::string RecipientDisplayName(const std::string& name, const std::string& email) {
    if (!name.empty()) return name;
    const size_t at = email.find('@');
    return at == std::string::npos ? email : email.substr(0, at);
}

std::vector<std::string> RecipientSearchSpellings(const std::string& name, const std::string& pinYinName,
                                                  const std::string& jianPinName) {
    std::vector<std::string> spellings;
    std::string full = pinYinName;
    zorvel::StringUtils::replace_all_distinct(full, "()", "");
    if (!full.empty()) {
        spellings.push_back(std::move(full));
    } else if (const size_t open = name.find('('); open != std::string::npos) {
        spellings.push_back(lowerPinyin(name.substr(0, open)));
        if (const size_t close = name.find(')', open + 1); close != std::string::npos) {
            spellings.push_back(lowerPinyin(name.substr(open + 1, close - open - 1)));
        }
    }
    spellings.push_back(jianPinName);
    return spellings;
}

std::string RecipientColorText(int32_t color) {
    char text[9];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(color));
    return text;
}

std::string RecipientAvatarText(const std::string& email) { return RecipientColorText(AvatarColorForName(email)); }

}  // namespace wan
