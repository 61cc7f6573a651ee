/*
 * Fills the table of callbacks through which the calendar page reaches accounts, folders, the
 * calendar module and service, the router and the event editor windows. Modules, the service and
 * the account are looked up inside the callbacks rather than while the table is built, so a page
 * can keep it while the signed-in account changes. A lookup that finds nothing ends in an empty
 * result, no action or the caller's failure callback. The set of hidden folders lives in one
 * shared cache, which both the folder list's callbacks and the system calendar query use.
 */
#include "Biz/App/calendar_wiring.h"

#include <QCoreApplication>
#include <QFileDialog>

#include "Biz/Context/sdk_context.h"
#include "Infrastructure/Shell/page_router.h"
#include "Infrastructure/Shell/url_router.h"
#include "UI/Calendar/Editor/event_editor_window.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Shared/calendar_sql_model_cache.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Mail/Compose/compose_window.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/calendar/wan_calendar_service.h"
#include "bridge/calendar/wan_system_calendar_source.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace biz {

// The callbacks keep `context` as a raw pointer and `windows` by reference, so both must outlive
// the returned table and its copies. `context` may be null: the active account then falls back to
// the signed-in one, and the system calendars have no service.
calendarui::CalendarPageSeams makeCalendarSeams(std::function<WANAccount()> signedIn, SDKContext* context,
                                                UISettingCenter* settings, kvm::EventEditorWindows& windows) {
    using namespace calendarui;
    CalendarPageSeams seams;
    seams.grid = defaultGridEnv();
    // The one signed-in account is the account module's first, read at
    // each call: the navigator form keeps its seams across sessions.
    seams.grid.firstAccount = [signedIn = std::move(signedIn)]() -> std::optional<WANAccount> {
        // Calling an empty std::function throws, so a default account stands in for it. A null
        // account becomes nullopt, which leaves callers one test for "nobody signed in".
        const WANAccount account = signedIn ? signedIn() : WANAccount();
        if (account.isNull()) return std::nullopt;
        return account;
    };
    // `first` is a copy taken here, so `grid.firstAccount` must be set before this line; replacing
    // it later does not change this callback.
    seams.activeAccount = [context, first = seams.grid.firstAccount]() -> std::optional<WANAccount> {
        if (context) {
            if (auto active = context->activeAccount()) return active;
        }
        return first();
    };
    seams.calendarFolders = [](const WANAccount& account) {
        const auto module = WANFolderModule::GetInstance();
        return module ? module->calendarFolders(account) : QList<WANFolder>();
    };
    // The caller owns the returned model, and gets null when there is no folder module or no
    // calendar model for the account.
    seams.folderModel = [](const WANAccount& account) -> std::unique_ptr<QAbstractItemModel> {
        const auto module = WANFolderModule::GetInstance();
        if (!module) return nullptr;
        const auto flat = module->calendarFolderModel(account);
        if (!flat) return nullptr;
        // The folder list shows a top row per folder kind, its folders under it.
        auto sections = std::make_unique<bridge::ACDItemModel>(bridge::ACDItemModel::Layout::Sections);
        // Attached to the model beneath `flat`, not to `flat` itself, so the sections are not
        // stacked on the flat layout.
        sections->setSourceModel(flat->sourceModel());
        return sections;
    };
    // Both the success and the error callback are empty, so the caller learns nothing of the
    // outcome.
    seams.refreshFolder = [](const WANFolder& folder, const WANAccount& account) {
        if (const auto module = WANCalendarModule::GetInstance())
            module->refreshCalendarsWithFolder(folder, account, qApp, [] {}, [](const WANError&) {});
    };
    seams.hiddenFolders = [](const WANAccount& account) {
        return KVMCalendarSQLModelCache::sharedCache().filteredCalendarFolderRIDsForAccount(account);
    };
    seams.setHiddenFolders = [](const QSet<quint64>& rids, const WANAccount& account) {
        KVMCalendarSQLModelCache::sharedCache().setFilteredCalendarFolderRIDs(rids, account);
    };
    seams.assignColor = [](const QColor& color, quint64 rid) { mailsession::FolderColorCache::shared().assignColor(color, rid); };
    // The page's and the folder list's New open the create address; the
    // shell's page router answers it with a new event's window.
    seams.createNew = [] {
        seamSet(UrlRouter::shared().openURL(QString::fromLatin1(PageRouter::kCalendarCreate)),
                "the route of quenrak://calendar/create");
    };
    seams.grid.newEventAt = [&windows](const QDateTime& start) { windows.openNew(start); };
    seams.grid.openOccurrence = [&windows](const WANCalendarEvent& event, const WANCalendarInstance& instance) {
        windows.openFromCalendar(event, instance);
    };
    // The system calendars (imported .ics files) through the signed-in
    // user's calendar service.
    const auto service = [context]() -> std::shared_ptr<WANCalendarService> {
        return context ? WANCalendarService::GetInstance(context->activeUser()) : nullptr;
    };
    seams.grid.systemOccurrences = [service](qint64 from, qint64 to, const WANAccount& account, QObject* receiver,
                                             std::function<void(const QList<WANSystemCalendarOccurrence>&)> found) {
        // Without a service `found` is not called, so a caller must not count on an answer.
        const auto calendars = service();
        if (!calendars) return;
        // The hidden folders are read at each query, so a change made through `setHiddenFolders`
        // counts from the next one.
        calendars->GetSystemInstanceInRange(
            from, to, KVMCalendarSQLModelCache::sharedCache().filteredCalendarFolderRIDsForAccount(account), receiver,
            std::move(found));
    };
    seams.refreshSystemCalendars = [service] {
        if (const auto calendars = service()) calendars->RefreshSystemCalendars();
    };
    seams.importCalendarFile = [](QWidget* parent) {
        // Checked before the dialog opens, so nobody picks a file that could not be imported.
        const auto source = WANCalendarService::SystemCalendarSource();
        if (!source) return false;
        const QString path = QFileDialog::getOpenFileName(parent, kvm::localized(QStringLiteral("calendar.import")),
                                                          QString(), QStringLiteral("iCalendar (*.ics)"));
        if (path.isEmpty()) return false;
        // An empty result counts as failure and shows a notice, while a cancelled dialog returns
        // false silently.
        if (source->ImportFile(path).isEmpty()) {
            KVMMainNotifyView::showFailNotifyWithMsg(kvm::localized(QStringLiteral("calendar.import.failed")), parent,
                                                     QPointF(20, 20));
            return false;
        }
        return true;
    };
    seams.forward = [](const WANCalendarEvent& event, const WANCalendarInstance& instance) {
        compose::ComposeWindow::open(compose::ComposeSource::forForwardCalendar(event.toCore(), instance.toCore()));
    };
    seams.remove = [first = seams.grid.firstAccount](int scope, const WANCalendarEvent& event,
                                                     const WANCalendarInstance& instance, std::function<void()> failed) {
        const auto module = WANCalendarModule::GetInstance();
        const auto account = first();
        // `failed` runs before this call returns here; in the other cases it is left to the
        // module's error callback.
        if (!module || !account) {
            if (failed) failed();
            return;
        }
        const WANCalendar calendar = bridge::calendar::calendar(instance);
        const WANFolder folder = bridge::calendar::folder(instance);
        // Holds its own copy of `failed`, so it stays valid after this call returns; the error's
        // details are dropped.
        auto fail = [failed](const WANError&) {
            if (failed) failed();
        };
        // Scope 1 deletes the event and 2 the single instance. Any other value, such as 0 or 3,
        // deletes the whole calendar, so a new scope needs its own case above the default.
        switch (scope) {
        case 1:
            module->deleteEvent(calendar, event, folder, *account, false, qApp, [] {}, fail);
            break;
        case 2:
            module->deleteInstance(calendar, event, instance, folder, *account, false, qApp, [] {}, fail);
            break;
        default:
            module->deleteCalendar(calendar, folder, *account, false, qApp, [] {}, fail);
            break;
        }
    };
    seams.settings = settings;
    return seams;
}

}  // namespace biz
