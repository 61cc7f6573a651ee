/*
 * Holds the texts of catalogue messages and derives two things from them: the lookup key and a
 * diagnostic dump. The constructors defined here all end in the protected one, which records the
 * type name that toString prints in brackets. The derived toString methods take the base text
 * first and append their own lines to it.
 */
#include "ZorvelSDK-Depends/i18n/i18n_entry.h"

#include <utility>

namespace I18N {

namespace {

void appendLine(std::string& out, const char* label, const std::string& value) {
    out += "\n\t ";
    out += label;
    out += ":\t\t ";
    out += value;
}

}  // namespace

Entry::Entry(bool is_plural, std::string singular, std::string plural, std::string context)
    : Entry("Entry", is_plural, std::move(singular), std::move(plural), std::move(context)) {}

Entry::Entry(const char* type_name, bool is_plural, std::string singular, std::string plural, std::string context)
    : is_plural_(is_plural),
      singular_(std::move(singular)),
      plural_(std::move(plural)),
      context_(std::move(context)),
      type_name_(type_name) {}

bool Entry::getIsPural() const { return is_plural_; }

const std::string& Entry::getSingular() const { return singular_; }

const std::string& Entry::getPlural() const { return plural_; }

const std::string& Entry::getContext() const { return context_; }

// The plural takes no part, so entries that differ only in their plural share one key.
std::string Entry::getKey() const { return createKey(singular_, context_); }

std::string Entry::createKey(const std::string& msgid, const std::string& context) {
    if (context.empty()) return msgid;
    std::string key = context;
    // The gettext catalogue format joins context and message with this character: context "menu"
    // and message "Open" give "menu", 0x04, "Open". Another separator would miss the keys of such
    // catalogues.
    key += '\x04';
    key += msgid;
    return key;
}

std::string Entry::toString() const {
    std::string out(1, '[');
    out += type_name_;
    out += ']';
    if (!singular_.empty()) appendLine(out, "Singular", singular_);
    // The flag decides as well as the text: a plural held by an entry not marked plural is left
    // out.
    if (is_plural_ && !plural_.empty()) appendLine(out, "Plural", plural_);
    if (!context_.empty()) appendLine(out, "Context", context_);
    return out;
}

NoopEntry::NoopEntry() : Entry("NoopEntry", false, {}, {}, {}) {}

NoopEntry::NoopEntry(std::string singular, std::string plural, std::string context, std::string domain)
    : Entry("NoopEntry", true, std::move(singular), std::move(plural), std::move(context)),
      domain_(std::move(domain)) {}

const std::string& NoopEntry::getDomain() const { return domain_; }

std::string NoopEntry::toString() const {
    std::string out = Entry::toString();
    if (!domain_.empty()) appendLine(out, "Domain", domain_);
    return out;
}

TranslateEntry::TranslateEntry() : Entry("TranslateEntry", false, {}, {}, {}) {}

TranslateEntry::TranslateEntry(std::string singular, std::string plural, std::string context,
                               std::vector<std::string> translations)
    : Entry("TranslateEntry", false, std::move(singular), std::move(plural), std::move(context)),
      translations_(std::move(translations)) {}

const std::vector<std::string>& TranslateEntry::getTranslations() const { return translations_; }

std::string TranslateEntry::toString() const {
    std::string out = Entry::toString();
    const bool several = translations_.size() >= 2;
    for (std::size_t i = 0; i < translations_.size(); ++i) {
        out += "\n\t Translation";
        // Indexes appear from two translations on: a single one is labelled "Translation:" and
        // followed by a tab, two are labelled "Translation[0]:" and "Translation[1]:" without it.
        if (several) {
            out += '[';
            out += std::to_string(i);
            out += ']';
        }
        out += ":";
        if (translations_.size() == 1) out += "\t";
        out += " ";
        out += translations_[i];
    }
    return out;
}

}  // namespace I18N
