/*
 * Ranks rows of the mail list two at a time, or gives a row a number to sort by. Each comparison
 * picks the row type by class name, casts both rows to it, compares one text or the attachment
 * state, and falls back on the send date when these are equal. The functions keep no state, so a
 * result depends on the two rows alone.
 */
#include "presenters/session_list/session_list_ordering.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "attendee.h"
#include "mail.h"
#include "session.h"

namespace wan::session_list_ordering {

namespace {

constexpr const char* kSessionClass = "Session";
constexpr const char* kMailClass = "Mail";

bool isClass(const acd::ACDVariant& row, const char* name) {
    const auto& object = row.objectValue();
    return object && object->className() == name;
}

template <class Row>
std::shared_ptr<Row> rowOf(const acd::ACDVariant& value) {
    return std::dynamic_pointer_cast<Row>(value.objectValue());
}

template <class Row>
int newerFirst(const Row& a, const Row& b) {
    // Gives -1 or 0: for dates 200 and 100 the result is -1, for 100 and 200 it is 0. Only a
    // negative result moves a row to the front.
    return a.sendDate() > b.sendDate() ? -1 : 0;
}

template <class Row>
std::string senderPinyin(const Row& row) {
    // A row without a sender sorts as the empty text, which `CompareTexts` puts before every name.
    return row.sender() ? row.sender()->pinYinName() : std::string();
}

// Compares the two rows as `Row`s by `text`, newer first on a tie.
template <class Row, class Text>
int compareAs(const acd::ACDVariant& a, const acd::ACDVariant& b, Text text) {
    auto first = rowOf<Row>(a);
    auto second = rowOf<Row>(b);
    if (!first || !second) return 0;
    const int order = CompareTexts(text(*first), text(*second));
    return order != 0 ? order : newerFirst(*first, *second);
}

// The test for ordinary attachments is passed in because the two row classes name it differently;
// a big attachment counts just as much.
template <class Row, class Flag>
int compareAttachments(const acd::ACDVariant& a, const acd::ACDVariant& b, Flag hasAttachment) {
    auto first = rowOf<Row>(a);
    auto second = rowOf<Row>(b);
    if (!first || !second) return 0;
    auto value = [&](const Row& row) { return hasAttachment(row) ? 1 : (row.hasBigAttachment() ? 1 : 0); };
    // Second minus first: a row with an attachment against one without gives 0 - 1 = -1, which
    // puts it first.
    const int order = value(*second) - value(*first);
    return order != 0 ? order : newerFirst(*first, *second);
}

}  // namespace

int CompareTexts(const std::string& a, const std::string& b) {
    const size_t shorter = std::min(a.size(), b.size());
    for (size_t i = 0; i < shorter; ++i) {
        // Compared as unsigned, so bytes of 0x80 and above, as in UTF-8 text, sort after ASCII on
        // every platform. "b" against "abc" gives 98 - 97 = 1, although it is shorter; "ab"
        // against "abc" finds no difference here and gives -1 by length.
        const int diff = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        if (diff != 0) return diff;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

acd::ACDVariant NewestFirstKey(const acd::ACDVariant& row) {
    if (isClass(row, kSessionClass)) {
        if (auto session = rowOf<Session>(row)) return acd::ACDVariant(static_cast<long long>(-session->sendDate()));
    } else if (isClass(row, kMailClass)) {
        if (auto mail = rowOf<Mail>(row)) return acd::ACDVariant(static_cast<long long>(-mail->sendDate()));
    }
    // Key 0 lists such a row behind all rows with a positive send date, whose keys are negative.
    return acd::ACDVariant(0LL);
}

int CompareBySender(const acd::ACDVariant& a, const acd::ACDVariant& b) {
    if (isClass(a, kSessionClass) && isClass(b, kSessionClass)) {
        return compareAs<Session>(a, b, [](const Session& row) { return senderPinyin(row); });
    }
    // A mixed pair also lands here; the cast of the row that is no mail fails, and `compareAs`
    // answers 0.
    return compareAs<Mail>(a, b, [](const Mail& row) { return senderPinyin(row); });
}

int CompareBySubject(const acd::ACDVariant& a, const acd::ACDVariant& b) {
    if (isClass(a, kSessionClass)) return compareAs<Session>(a, b, [](const Session& row) { return row.subject(); });
    return compareAs<Mail>(a, b, [](const Mail& row) { return row.subject(); });
}

int CompareByAttachment(const acd::ACDVariant& a, const acd::ACDVariant& b) {
    if (isClass(a, kSessionClass)) {
        return compareAttachments<Session>(a, b, [](const Session& row) { return row.hasAttach(); });
    }
    return compareAttachments<Mail>(a, b, [](const Mail& row) { return row.hasAttachment(); });
}

}  // namespace wan::session_list_ordering
