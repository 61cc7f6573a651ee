/*
 * Maps an answer's number to its text keys, its image and the pop-up menu that goes with it. Only
 * the menu normalises the number it is given; the key and image lookups take it as it is and give
 * an empty string for anything but 1, 2 and 3.
 */
#include "UI/Calendar/Invitation/calendar_response_status.h"

namespace kvm::calendar {

// The range is checked on the 64-bit number before it is narrowed, so 4294967297 reads as 0 and
// not as 1. The check relies on accepted, declined and tentative being consecutive, with accepted
// lowest and tentative highest.
int normalisedResponseStatus(qint64 stored) {
    return stored >= kResponseAccepted && stored <= kResponseTentative ? static_cast<int>(stored) : kResponseNone;
}

QString responseResultKey(int status) {
    switch (status) {
    case kResponseAccepted: return QStringLiteral("calendar.response.result.accepted");
    case kResponseDeclined: return QStringLiteral("calendar.response.result.declined");
    case kResponseTentative: return QStringLiteral("calendar.response.result.tentative");
    default: return {};
    }
}

QString responseChoiceKey(int status) {
    switch (status) {
    case kResponseAccepted: return QStringLiteral("calendar.response.popup.accept");
    case kResponseDeclined: return QStringLiteral("calendar.response.popup.decline");
    case kResponseTentative: return QStringLiteral("calendar.response.popup.tentative");
    default: return {};
    }
}

QString responseIconName(int status) {
    switch (status) {
    case kResponseAccepted: return QStringLiteral("Calendar_accept_16");
    case kResponseDeclined: return QStringLiteral("Calendar_refuse_16");
    case kResponseTentative: return QStringLiteral("Calendar_undetermined_16");
    default: return {};
    }
}

namespace {

// The current answer: enabled so that it reads normally, but not a choice, so it stands for no new
// reply.
ResponseMenuItem shown(int status) {
    return {responseResultKey(status), responseIconName(status), status, false, true};
}

ResponseMenuItem choice(int status) {
    return {responseChoiceKey(status), responseIconName(status), status, true, true};
}

}  // namespace

// The current answer is never offered again as a choice. For 3 the items are tentative as shown,
// then accept and decline; a number such as 7 gets the same three choices as 0.
ResponseMenu responseMenuFor(int status) {
    switch (normalisedResponseStatus(status)) {
    case kResponseAccepted:
        return {{shown(kResponseAccepted), choice(kResponseTentative), choice(kResponseDeclined)}, true};
    case kResponseTentative:
        return {{shown(kResponseTentative), choice(kResponseAccepted), choice(kResponseDeclined)}, true};
    case kResponseDeclined: {
        ResponseMenuItem declined = shown(kResponseDeclined);
        declined.enabled = false;
        return {{declined}, false};
    }
    default:
        return {{choice(kResponseAccepted), choice(kResponseTentative), choice(kResponseDeclined)}, true};
    }
}

}  // namespace kvm::calendar
