// Fake core answers for the invitation views: one event, one calendar
// record, a stored answer, the user's own addresses, and a record of the
// replies sent; and the zone, language and clock their texts are read in.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <memory>

#include "Infrastructure/Category/ui_env.h"
#include "UI/Calendar/Invitation/calendar_invitation_services.h"
#include "UI/Calendar/Invitation/kvm_calendar_mail_view_model.h"

namespace invitation_fakes {

inline qint64 at(int y, int mo, int d, int h, int mi, double extraSeconds = 0) {
    const QDateTime local(QDate(y, mo, d), QTime(h, mi), QTimeZone("Asia/Shanghai"));
    return local.toSecsSinceEpoch() + static_cast<qint64>(extraSeconds);
}

// The zone, language and clock the invitation texts are checked against:
// Shanghai time, English, on the morning of 1 March 2017, some days before
// the fake event.
inline std::unique_ptr<kvm::ScopedUiEnv> pinnedUiEnv() {
    kvm::UiEnv env = kvm::uiEnv();
    env.zone = "Asia/Shanghai";
    env.languages = {QStringLiteral("en")};
    env.now = [] { return QDateTime::fromSecsSinceEpoch(at(2017, 3, 1, 8, 0)); };
    return std::make_unique<kvm::ScopedUiEnv>(env);
}

struct FakeInvitation {
    WANMutableCalendarEvent event;
    WANMutableCalendar calendar;
    qint64 status = 0;
    int calendarParses = 0;
    QStringList ownEmails{QStringLiteral("demo@quenrak.test")};
    struct Reply {
        int status = 0;
        QString folderId;
        QString itemId;
    };
    QList<Reply> replies;
    bool hasEvent = true;
    QList<WANCalendarEvent> storedEvents;
    int storedLookups = 0;
    // The addresses of each display-name request, in order.
    QList<QStringList> nameRequests;
    // Each request's call for its last answer, kept for the test to make.
    QList<std::function<void()>> namesLearned;

    kvm::calendar::InvitationServices services() {
        kvm::calendar::InvitationServices s;
        s.parseEvents = [this](const QString&) {
            return hasEvent ? QList<WANCalendarEvent>{event} : QList<WANCalendarEvent>{};
        };
        s.parseCalendar = [this](const QString&) {
            ++calendarParses;
            return WANCalendar(calendar);
        };
        s.parseResponseStatus = [this](const QString&) { return status; };
        s.isOwnEmail = [this](const QString& email) -> std::optional<bool> { return ownEmails.contains(email); };
        s.folderWithRid = [](qint64 rid) {
            WANMutableFolder folder;
            folder.setFolderID(QString::number(rid));
            return WANFolder(folder);
        };
        s.eventsForItemId = [this](const QString&) {
            ++storedLookups;
            return storedEvents;
        };
        s.folderOfCalendar = [](const WANCalendar& c) {
            WANMutableFolder folder;
            folder.setFolderID(QStringLiteral("own-") + QString::number(c.folderRID()));
            return WANFolder(folder);
        };
        s.matchDisplayNames = [this](const WANDisplayNameMaps& people, std::function<void()> learned) {
            QStringList emails;
            for (const auto& one : people) emails << one.firstKey();
            nameRequests << emails;
            namesLearned << std::move(learned);
        };
        s.respond = [this](const WANMutableCalendar& c, const WANMutableCalendarEvent&, int answer,
                           const WANFolder& folder, QObject*, kvm::calendar::InvitationServices::DoneBlock done,
                           kvm::calendar::InvitationServices::FailBlock) {
            replies.append({answer, folder.folderID(), c.itemID()});
            if (done) done();
        };
        return s;
    }

    kvm::calendar::KVMCalendarMailViewModel make() {
        WANMutableMail mail;
        mail.setSubject(QStringLiteral("Design review (mail)"));
        mail.setBizExtension(QStringLiteral("{\"calendar\":{}}"));
        return kvm::calendar::KVMCalendarMailViewModel(mail, services());
    }
};

}  // namespace invitation_fakes
