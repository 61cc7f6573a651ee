#include "driver/error/built_in_texts.h"

#include "ZorvelSDK-Depends/i18n/i18n_utils.h"

namespace wan {

std::string TranslateBuiltInText(const char* msgid) {
    return I18N::I18nUtils::getInstance()->gettext(msgid, I18N::I18nUtils::DEFAULT_DOMAIN);
}

}  // namespace wan
