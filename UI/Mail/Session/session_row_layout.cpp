/*
 * Works out the rectangles of a row's parts and tells from a record's type which kind of row it
 * makes. The right side is built leftwards: the date's width fixes where the first icon goes, and
 * the icons that apply fix what is left for the sender. The painter draws from these rectangles,
 * so a part left null here is one it can skip.
 */
#include "UI/Mail/Session/session_row_layout.h"

#include <algorithm>
#include <cmath>

#include "UI/Components/Common/kvm_ui_configuration.h"

namespace kvm {

SessionRowGeometry SessionRowGeometry::translated(const QPoint& by) const {
    SessionRowGeometry g = *this;
    for (QRect* part : {&g.avatar, &g.dot, &g.failIndicator, &g.sender, &g.date, &g.subject, &g.summary, &g.badge}) {
        if (!part->isNull()) part->translate(by);
    }
    for (auto& icon : g.icons) icon.second.translate(by);
    for (QRect& square : g.tagSquares) {
        if (!square.isNull()) square.translate(by);
    }
    return g;
}

// The metrics are built from the font members, which works because the header declares the fonts
// before them.
SessionRowLook::SessionRowLook()
    : senderRead(KVMUIConfiguration::shared().r14Font()), senderUnread(KVMUIConfiguration::shared().m14Font()),
      subject(KVMUIConfiguration::shared().r12Font()), summary(KVMUIConfiguration::shared().r12Font()),
      date(KVMUIConfiguration::shared().l12Font()), badge(KVMUIConfiguration::systemFont(12, QFont::Medium)),
      group(KVMUIConfiguration::systemFont(11)), senderReadMetrics(senderRead), senderUnreadMetrics(senderUnread),
      subjectMetrics(subject), summaryMetrics(summary), dateMetrics(date), badgeMetrics(badge), groupMetrics(group),
      unreadTint(KVMUIConfiguration::shared().unreadTintColor()) {}

SessionRowGeometry layOutSessionRow(const SessionRowLook& look, int w, bool business, const SessionRowAnswers& a,
                                    const QString& dateText) {
    using namespace session_row;
    SessionRowGeometry g;
    const auto at = [](int x, int y, int width, int height) { return QRect(x, y, width, height); };
    // At least 40 wide, more for a long text. A 36 pixel text in a 300 wide row gives max(40, 38)
    // = 40, so the date starts at 300 - 16 - 40 = 244.
    const int dateWidth = std::max(kDateWidth, look.dateMetrics.horizontalAdvance(dateText) + 2);
    const int dateLeft = w - kDateRight - dateWidth;
    g.avatar = at(kAvatarLeft, kAvatarTop, kAvatarSize, kAvatarSize);
    g.date = at(dateLeft, kSenderTop, dateWidth, kSenderHeight);
    const int senderCentre = kSenderTop + kSenderHeight / 2;
    g.dot = at(kDotCentreX - kDotSize / 2, senderCentre - kDotSize / 2, kDotSize, kDotSize);
    g.failIndicator = at(kDotCentreX - 7, senderCentre - 7, 14, 14);

    // `x` is the left edge of the next free icon place. With the date at 244 the first icon goes
    // to 220 and a second to 196.
    int x = dateLeft - 16;
    x -= 8;
    const auto slot = [&](SessionRowIcon icon) {
        g.icons.push_back({icon, at(x, senderCentre - kIconSize / 2, kIconSize, kIconSize)});
        x -= kIconStep;
    };
    if (!a.latestSentMail.isNull()) slot(SessionRowIcon::ReadStatus);
    if (a.hasAttachment) slot(SessionRowIcon::Attachment);
    if (a.hasRedFlag) slot(SessionRowIcon::Flag);
    if (a.hasReply) slot(SessionRowIcon::Replied);
    if (a.hasForward) slot(SessionRowIcon::Forwarded);
    if (!a.tags.isEmpty()) {
        const QRect tags = at(x, senderCentre - kIconSize / 2, kIconSize, kIconSize);
        // All three squares are placed even for a single tag; they take 14 of the icon's 16
        // pixels.
        for (int i = 0; i < 3; ++i) g.tagSquares[i] = at(x + 5 * i, senderCentre - 2, 4, 4);
        g.icons.push_back({SessionRowIcon::Tags, tags});
        x -= kIconStep;
    }
    // Undoes the last step so that the sender ends 8 before the leftmost icon, or before the date
    // without icons. Two icons in a 300 wide row leave `x` at 172, a trailing of 112 and a sender
    // from 72 to 188.
    g.senderTrailing = w - x - 16;
    g.sender = at(kContentLeft, kSenderTop, std::max(0, w - g.senderTrailing - kContentLeft), kSenderHeight);
    g.subjectTrailing = 50;
    g.subject = at(kContentLeft, kSubjectTop, std::max(0, w - g.subjectTrailing - kContentLeft), kSubjectHeight);
    g.summary = at(kContentLeft, kSummaryTop, std::max(0, w - kDateRight - kContentLeft),
                   business ? kSummaryHeight * 2 + 4 : kSummaryHeight);
    // A single mail leaves the badge null.
    if (a.mailCount >= 2) {
        const QString text = QString::number(a.mailCount);
        const int tw = static_cast<int>(std::ceil(look.badgeMetrics.horizontalAdvance(text)));
        const int th = look.badgeMetrics.height();
        const int subjectCentre = kSubjectTop + kSubjectHeight / 2;
        g.badge = at(w - 15 - (tw + 4), subjectCentre - th / 2 + 2, tw + 4, th);
    }
    return g;
}

bool isSessionGroupRow(const QVariant& record) {
    const int id = record.metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::ULongLong;
}

// The type is compared first, because `value` on a record of another type would give a default
// session.
bool isBusinessSessionRow(const QVariant& record) {
    return record.metaType() == QMetaType::fromType<WANSession>() && record.value<WANSession>().bizType() != 0;
}

bool isCalendarSessionRow(const QVariant& record) {
    if (record.metaType() != QMetaType::fromType<WANSession>()) return false;
    const WANSession session = record.value<WANSession>();
    return session.bizType() == 1 && session.parentSessionID().isEmpty();
}

}  // namespace kvm
