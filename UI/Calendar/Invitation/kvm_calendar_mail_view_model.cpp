#include "UI/Calendar/Invitation/kvm_calendar_mail_view_model.h"

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "Infrastructure/Category/ui_env.h"
#include "UI/Calendar/Invitation/calendar_response_status.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm::calendar {

namespace {

constexpr qint32 kRoleRequired = 1;
constexpr qint32 kRoleOptional = 2;

QString startPattern() { return QStringLiteral("yyyy-M-d  H:mm"); }

// Calendar questions and formats answer in the interface's zone.
date::Date fromSeconds(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds); }

bool sameDay(const date::Date& a, const date::Date& b) {
    const auto x = date::dateComponentsDate(a);
    const auto y = date::dateComponentsDate(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

}  // namespace

KVMCalendarMailViewModel::Services KVMCalendarMailViewModel::bridgeServices() {
    Services services;
    const auto account = [] { return sdkContext().firstAccount().value_or(WANAccount()); };
    services.parseEvents = [account](const QString& info) {
        QList<WANCalendarEvent> events;
        const auto module = WANMailModule::GetInstance();
        if (!module) return events;
        for (const QVariant& value : module->parseMailCalendar(account(), info)) {
            if (value.canConvert<WANCalendarEvent>()) events.append(qvariant_cast<WANCalendarEvent>(value));
        }
        return events;
    };
    services.parseCalendar = [account](const QString& info) {
        const auto module = WANMailModule::GetInstance();
        return module ? qvariant_cast<WANCalendar>(module->parseCalendar(account(), info)) : WANCalendar();
    };
    services.parseResponseStatus = [account](const QString& info) -> qint64 {
        const auto module = WANMailModule::GetInstance();
        return module ? module->parseResponseStatus(account(), info) : 0;
    };
    services.isOwnEmail = [](const QString& email) { return sdkContext().isOwnEmail(email); };
    services.folderWithRid = [account](qint64 folderRid) {
        const auto module = WANFolderModule::GetInstance();
        return module ? module->folderWithFolderRid(account(), folderRid) : WANFolder();
    };
    services.respond = [account](const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event, int status,
                                 const WANFolder& folder, QObject* receiver, DoneBlock done, FailBlock fail) {
        const auto module = WANCalendarModule::GetInstance();
        if (!module) {
            if (fail) fail(WANError(300, QStringLiteral("calendar not available"), QStringLiteral("calendar")));
            return;
        }
        module->responseCalendar(calendar, event, status, folder, account(), false, receiver, std::move(done),
                                 std::move(fail));
    };
    services.markRead = [account](const WANMail& mail, QObject* receiver, std::function<void()> done) {
        const auto module = WANMailModule::GetInstance();
        if (!module) {
            if (done) done();
            return;
        }
        module->changeReadStatus({mail}, true, account(), receiver, done, [done](const WANError&) {
            if (done) done();
        });
    };
    return services;
}

KVMCalendarMailViewModel::KVMCalendarMailViewModel(WANMail mail, Services services)
    : services_(std::move(services)), mail_(std::move(mail)) {
    const QString info = mail_.isNull() ? QString() : mail_.bizExtension();
    if (services_.parseEvents) {
        const QList<WANCalendarEvent> events = services_.parseEvents(info);
        if (!events.isEmpty() && !events.first().isNull()) event_ = events.first();
    }
    if (services_.parseCalendar) calendar_ = services_.parseCalendar(info);
}

QString KVMCalendarMailViewModel::calendarItemId() {
    if (calendarItemId_.isEmpty() && services_.parseCalendar && !mail_.isNull()) {
        const WANCalendar parsed = services_.parseCalendar(mail_.bizExtension());
        if (!parsed.isNull()) calendarItemId_ = parsed.itemID();
    }
    return calendarItemId_;
}

QString KVMCalendarMailViewModel::subject() const { return mail_.isNull() ? QString() : mail_.subject(); }

WANAttendee KVMCalendarMailViewModel::sender() const {
    return mail_.isNull() ? WANAttendee() : qvariant_cast<WANAttendee>(mail_.sender());
}

WANAttendee KVMCalendarMailViewModel::from() const {
    return mail_.isNull() ? WANAttendee() : qvariant_cast<WANAttendee>(mail_.from());
}

WANAttendee KVMCalendarMailViewModel::organizer() const {
    WANMutableAttendee organizer;
    if (event_) {
        organizer.setName(event_->organizerName());
        organizer.setEmail(event_->organizerEmail());
    }
    return organizer;
}

QList<WANCalendarAttendee> KVMCalendarMailViewModel::recipientsOfRole(qint32 role) const {
    QList<WANCalendarAttendee> recipients;
    if (!event_) return recipients;
    for (const WANCalendarAttendee& attendee : bridge::calendar::attendeeList(*event_)) {
        if (attendee.role() == role) recipients.append(attendee);
    }
    return recipients;
}

QList<WANCalendarAttendee> KVMCalendarMailViewModel::requiredRecipients() const {
    return recipientsOfRole(kRoleRequired);
}

QList<WANCalendarAttendee> KVMCalendarMailViewModel::optionalRecipients() const {
    return recipientsOfRole(kRoleOptional);
}

QString KVMCalendarMailViewModel::location() const {
    const QString location = event_ ? event_->location() : QString();
    return location.isEmpty() ? localized(QStringLiteral("mail.calendar.nolocation")) : location;
}

QString KVMCalendarMailViewModel::time() const {
    const date::Date start = fromSeconds(event_ ? event_->startTime() : 0);
    const date::Date end = fromSeconds(event_ ? event_->endTime() : 0);
    const QString endPattern = sameDay(start, end) ? QStringLiteral("H:mm") : startPattern();
    return QStringLiteral("%1 ~ %2").arg(date::stringWithFormat(start, startPattern()),
                                         date::stringWithFormat(end, endPattern));
}

QString KVMCalendarMailViewModel::calendarBody() const { return event_ ? event_->body() : QString(); }

qint64 KVMCalendarMailViewModel::sendDate() const { return mail_.isNull() ? 0 : mail_.sendDate(); }

bool KVMCalendarMailViewModel::isRead() const { return !mail_.isNull() && mail_.isRead(); }

bool KVMCalendarMailViewModel::canResponse() const {
    const QString organizer = event_ ? event_->organizerEmail() : QString();
    const std::optional<bool> own = services_.isOwnEmail ? services_.isOwnEmail(organizer) : std::nullopt;
    return !own.value_or(false);
}

int KVMCalendarMailViewModel::responseStatus() const {
    if (!services_.parseResponseStatus || mail_.isNull()) return kResponseNone;
    return normalisedResponseStatus(services_.parseResponseStatus(mail_.bizExtension()));
}

bool KVMCalendarMailViewModel::isExpired() const {
    if (!event_) return false;
    const double now = uiEnv().now().toMSecsSinceEpoch() / 1000.0;
    return now > static_cast<double>(event_->endTime());
}

void KVMCalendarMailViewModel::responseCalendarEvent(int status, QObject* receiver, DoneBlock done, FailBlock fail) {
    // The calendar record is read afresh: the stored one may predate an
    // update of the same invitation.
    const WANCalendar calendar =
        services_.parseCalendar && !mail_.isNull() ? services_.parseCalendar(mail_.bizExtension()) : WANCalendar();
    if (!services_.respond || calendar.isNull() || !event_) {
        if (fail) fail(WANError(300, QStringLiteral("invalid argument"), QStringLiteral("calendar")));
        return;
    }
    const WANFolder folder =
        services_.folderWithRid ? services_.folderWithRid(static_cast<qint64>(calendar.folderRID())) : WANFolder();
    services_.respond(calendar.mutableCopy(), event_->mutableCopy(), status, folder, receiver, std::move(done),
                      std::move(fail));
}

void KVMCalendarMailViewModel::markAsRead(QObject* receiver, std::function<void()> done) {
    if (!services_.markRead) {
        if (done) done();
        return;
    }
    services_.markRead(mail_, receiver, std::move(done));
}

}  // namespace kvm::calendar
