// The translated texts of the compose side: a key looked up in the
// process's translation catalogues (the key itself when no catalogue holds
// it), and a key used as a format with one text argument.
//
// Lookups only read the catalogues; any thread (see I18N::I18nUtils).
#pragma once

#include <string>

#include "ZorvelSDK-Depends/i18n/i18n_utils.h"

namespace wan {

std::string LocalizedText(const std::string& key, const std::string& domain = I18N::I18nUtils::DEFAULT_DOMAIN);

// The translation of `key` with its one "%s" replaced by `argument`. A
// catalogue is outside input: a translation with any other conversion
// (or none, or two) is not used, and the key itself is the format. The
// argument is inserted as it is, never read as format text.
std::string LocalizedFormat(const std::string& key, const std::string& argument,
                            const std::string& domain = I18N::I18nUtils::DEFAULT_DOMAIN);

}  // namespace wan
