#include "src/mail/draft/localized_text.h"

#include <optional>

namespace wan {

namespace {

// The format with its single "%s" filled ("%%" reads as "%"); nothing when
// the format holds any other conversion or not exactly one "%s".
std::optional<std::string> FillSingleText(const std::string& format, const std::string& argument) {
    std::string out;
    bool filled = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 >= format.size()) return std::nullopt;
        const char next = format[++i];
        if (next == '%') {
            out.push_back('%');
        } else if (next == 's' && !filled) {
            out += argument;
            filled = true;
        } else {
            return std::nullopt;
        }
    }
    if (!filled) return std::nullopt;
    return out;
}

}  // namespace

std::string LocalizedText(const std::string& key, const std::string& domain) {
    return I18N::I18nUtils::getInstance()->gettext(key, domain);
}

std::string LocalizedFormat(const std::string& key, const std::string& argument, const std::string& domain) {
    if (auto filled = FillSingleText(LocalizedText(key, domain), argument)) return *filled;
    if (auto filled = FillSingleText(key, argument)) return *filled;
    return key;
}

}  // namespace wan
