// The orderings of the mail list, one per sort kind: 0 newest first (a key:
// the send date negated, the proxy lists ascending keys), 1 by the sender's
// pinyin name, 2 by subject, 3 rows with attachments first (comparisons: a
// negative result puts the first row first). Ties of a comparison list the
// newer row first. Rows are conversations ("Session") or mails ("Mail"); a
// row of another class, or a missing row, gives key 0 or "equal".
#pragma once

#include <string>

#include "acd/values/acd_variant.h"

namespace wan::session_list_ordering {

enum SortKind : int32_t { kNewestFirst = 0, kBySender = 1, kBySubject = 2, kAttachmentsFirst = 3 };

acd::ACDVariant NewestFirstKey(const acd::ACDVariant& row);
int CompareBySender(const acd::ACDVariant& a, const acd::ACDVariant& b);
int CompareBySubject(const acd::ACDVariant& a, const acd::ACDVariant& b);
int CompareByAttachment(const acd::ACDVariant& a, const acd::ACDVariant& b);

// Bytewise over the shorter length (the first differing byte decides), then
// the shorter text first; 0 for equal texts.
int CompareTexts(const std::string& a, const std::string& b);

}  // namespace wan::session_list_ordering
