// The live occurrence and event lists of each account, made once and shared
// by the week view, the month view and the reminders, and the user's hidden
// calendar folders: a filtered occurrence list for the views, the hidden
// set kept in the user defaults under "SDKZorvelFilteredCalendarFolder"
// followed by the address. Keyed by the account's address. GUI thread.
#pragma once

#include <QList>
#include <QSet>
#include <QSettings>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "acd/filter_sort_proxy_model.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_calendar_instance.h"

namespace calendarui {

// A core list and whatever keeps it alive (the bridge's model over it).
struct CalendarList {
    std::shared_ptr<acd::Model> core;
    std::shared_ptr<void> holder;
};

class KVMCalendarSQLModelCache {
public:
    using Maker = std::function<CalendarList(const WANAccount& account)>;
    // Without makers the calendar module's lists are used; `defaults` is
    // the standard user defaults when null.
    KVMCalendarSQLModelCache(Maker instances = {}, Maker events = {}, QSettings* defaults = nullptr);
    static KVMCalendarSQLModelCache& sharedCache();

    std::shared_ptr<acd::Model> instanceSQLModelForAccount(const WANAccount& account);
    std::shared_ptr<acd::Model> eventSQLModelForAccount(const WANAccount& account);
    std::shared_ptr<acd::FilterSortProxyModel> filteredInstanceSQLModelForAccount(const WANAccount& account);

    QSet<quint64> filteredCalendarFolderRIDsForAccount(const WANAccount& account) const;
    // Applies the set to the account's filtered list (one change for its
    // observers) and writes it at once.
    void setFilteredCalendarFolderRIDs(const QSet<quint64>& rids, const WANAccount& account);
    void logoutForAccount(const WANAccount& account);

    static QString defaultsKey(const QString& email);

private:
    Maker instances_;
    Maker events_;
    QSettings* defaults_;
    std::map<QString, CalendarList> instanceModels_;
    std::map<QString, CalendarList> eventModels_;
    std::map<QString, std::shared_ptr<acd::FilterSortProxyModel>> filtered_;
};

// The occurrence's row of a list (null when the object is not one).
WANCalendarInstance instanceOf(const acd::ACDVariant& object);

}  // namespace calendarui
