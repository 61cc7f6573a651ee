// The answers to an invitation, one number everywhere in the interface: the
// number stored under "response_status" in an invitation mail's calendar
// information and the attendee status the reply call sends. 0 not answered,
// 1 accepted, 2 declined, 3 tentative; any other stored number reads as 0.
#pragma once

#include <QList>
#include <QString>

namespace kvm::calendar {

inline constexpr int kResponseNone = 0;
inline constexpr int kResponseAccepted = 1;
inline constexpr int kResponseDeclined = 2;
inline constexpr int kResponseTentative = 3;

int normalisedResponseStatus(qint64 stored);
// The text key of the current answer ("calendar.response.result.…"), of the
// choice that gives it ("calendar.response.popup.…") and its image's name;
// empty for 0.
QString responseResultKey(int status);
QString responseChoiceKey(int status);
QString responseIconName(int status);

// The answer pop-up's menu for a current answer: the first item shows the
// answer (or offers to accept when there is none); a declined invitation
// keeps one disabled item and a disabled button, so it cannot be answered
// again from there.
struct ResponseMenuItem {
    QString textKey;
    QString iconName;
    int status = kResponseNone;
    bool isChoice = false;  // choosing it answers with `status`
    bool enabled = true;
};
struct ResponseMenu {
    QList<ResponseMenuItem> items;
    bool buttonEnabled = true;
};
ResponseMenu responseMenuFor(int status);

}  // namespace kvm::calendar
