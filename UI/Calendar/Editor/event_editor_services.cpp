/*
 * Answers the event editors' questions by passing them on to the process-wide account context and
 * the folder, calendar, file and contact modules. The object keeps no state: a method that needs a
 * module fetches it anew and tests it before use. Where a module is absent, a lookup returns a
 * fallback value of its normal type, while an asynchronous call reports through its fail callback.
 * The calendar and folder of an event are read through free functions instead, without a module
 * test here.
 */
#include "UI/Calendar/Editor/event_editor_services.h"

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/records/wan_contact.h"
#include "bridge/user/wan_user.h"

namespace kvm {
namespace {

// An event's attachments are filed under its row with parent type 1.
constexpr qint32 kEventParentType = 1;

// One shared error, so that the four asynchronous calls fail alike when there is no calendar
// module.
WANError missingModule() { return WANError(300, QStringLiteral("invalid argument"), QString()); }

class ModuleServices final : public EventEditorServices {
public:
    std::optional<WANAccount> firstAccount() override { return sdkContext().firstAccount(); }
    // Without the module the result is a default-constructed folder, not an error, so callers have
    // to test what they get.
    WANFolder folderWithType(const WANAccount& account, qint32 type) override {
        auto module = WANFolderModule::GetInstance();
        return module ? module->getFolderWithType(account, type) : WANFolder();
    }
    QList<WANFolder> calendarFolders(const WANAccount& account) override {
        auto module = WANFolderModule::GetInstance();
        return module ? module->calendarFolders(account) : QList<WANFolder>();
    }
    bool userIncludesEmail(const QString& email) override {
        // An undecided answer counts as "not own"; the caller cannot tell the two apart.
        return sdkContext().isOwnEmail(email).value_or(false);
    }
    WANCalendarInstance instanceOfEvent(const WANCalendarEvent& event, const WANAccount& account) override {
        auto module = WANCalendarModule::GetInstance();
        return module ? module->getInstanceFromEvent(event, account) : WANCalendarInstance();
    }
    WANCalendar calendarOfEvent(const WANCalendarEvent& event) override { return bridge::calendar::calendar(event); }
    WANFolder folderOfEvent(const WANCalendarEvent& event) override { return bridge::calendar::folder(event); }
    QList<WANAttachment> eventAttachments(const WANAccount& account, const WANCalendarEvent& event,
                                          qint32 attachmentType) override {
        auto module = WANFileModule::GetInstance();
        // A null event has no row to look under, so this test must come before rid() is read.
        if (!module || event.isNull()) return {};
        // For example, an event with rid 42 and attachmentType 0 asks for the inline attachments
        // whose parent is row 42 of parent type 1.
        return module->queryAttachments(account, static_cast<qint64>(event.rid()), kEventParentType, attachmentType);
    }
    qint32 attendeeStatus(const WANCalendarEvent& event, const WANAccount& account) override {
        auto module = WANCalendarModule::GetInstance();
        // The fallback 0 reads as "no answer yet"; -1 would make the account the organiser.
        return module ? module->attendeeStatusForCalendarEvent(event, account) : 0;
    }
    qint32 calculateChanges(const WANCalendarEvent& event, const WANFolder& folder,
                            const WANCalendarInstance& originalInstance, const WANCalendarEvent& originalEvent,
                            const WANFolder& originalFolder) override {
        auto module = WANCalendarModule::GetInstance();
        // Without the module nothing can be compared: count it as changed.
        return module ? module->calculateChanges(event, folder, originalInstance, originalEvent, originalFolder) : -1;
    }
    void sendCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                      const QList<WANAttachment>& attachments, const WANFolder& folder, const WANAccount& account,
                      QObject* receiver, Done done, Fail fail) override {
        auto module = WANCalendarModule::GetInstance();
        if (!module) {
            // This runs before the call returns and does not consult the receiver, so the caller
            // must be ready for it at once. An empty callback is tested for because calling an
            // empty std::function throws.
            if (fail) fail(missingModule());
            return;
        }
        module->sendCalendar(calendar, event, attachments, folder, account, false, receiver, std::move(done),
                             std::move(fail));
    }
    void updateCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                        const QList<WANAttachment>& attachments, const WANFolder& folder, const WANAccount& account,
                        qint32 mode, QObject* receiver, Done done, Fail fail) override {
        auto module = WANCalendarModule::GetInstance();
        if (!module) {
            if (fail) fail(missingModule());
            return;
        }
        // The mode is passed on unread. It stands beside a bool, and the two convert into each
        // other silently, so keep their order.
        module->updateCalendar(calendar, event, attachments, folder, account, false, mode, receiver, std::move(done),
                               std::move(fail));
    }
    // An answer carries no attachments, and its status is not range-checked here.
    void responseCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event, qint32 status,
                          const WANFolder& folder, const WANAccount& account, QObject* receiver, Done done,
                          Fail fail) override {
        auto module = WANCalendarModule::GetInstance();
        if (!module) {
            if (fail) fail(missingModule());
            return;
        }
        module->responseCalendar(calendar, event, status, folder, account, false, receiver, std::move(done),
                                 std::move(fail));
    }
    void queryFolderCanModify(const WANFolder& folder, const WANAccount& account, QObject* receiver,
                              std::function<void(bool)> answer, Fail fail) override {
        auto module = WANCalendarModule::GetInstance();
        if (!module) {
            // A missing module goes to fail, not to answer(false), which keeps "could not ask"
            // apart from "may not modify".
            if (fail) fail(missingModule());
            return;
        }
        module->queryFolderCanModify(folder, account, receiver,
                                     WANFolderCanModifySuccessCallbackImp::create(std::move(answer)), std::move(fail));
    }
    bool isContactInDefaultFolder(const QString& email, const WANAccount& account) override {
        auto module = WANContactModule::GetInstance();
        // Claiming that the contact exists keeps a caller from going on to add it, which could not
        // work without the module either.
        if (!module) return true;
        WANMutableContact contact;
        // The probe contact carries the address alone, so a differing name cannot affect the
        // match.
        contact.setEmail(email);
        return module->isContactExistedInDefaultFolder(contact, account);
    }
    void addContactToDefaultFolder(const QString& name, const QString& email, const WANAccount& account) override {
        auto module = WANContactModule::GetInstance();
        if (!module) return;
        WANMutableContact contact;
        contact.setName(name);
        contact.setEmail(email);
        // The null receiver and empty callbacks mean that the caller never learns the outcome. No
        // lookup for an existing contact is made here; isContactInDefaultFolder answers that
        // separately.
        module->addContact2DefaultFolder(contact, {}, account, nullptr, {}, {});
    }
};

}  // namespace

// Each call makes a new object, and since none holds state they are interchangeable.
std::shared_ptr<EventEditorServices> moduleEventEditorServices() { return std::make_shared<ModuleServices>(); }

}  // namespace kvm
