/*
 * Keeps the lists of each account, made on first request, and reads and writes the hidden folders
 * in the settings. The filtered list is a proxy over the same occurrence list that unfiltered
 * callers get, so both follow one source. A new hidden set is applied to the existing proxy, which
 * lets its observers keep the object they hold. Logging out drops the cached lists, and the next
 * request makes new ones.
 */
#include "UI/Calendar/Shared/calendar_sql_model_cache.h"

#include <QVariantList>

#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "calendar_instance.h"

namespace calendarui {
namespace {

// The module's model is returned as the holder beside its core list, so the cache slot keeps both
// alive together. A missing module or model gives an empty pair.
CalendarList moduleInstances(const WANAccount& account) {
    const auto module = WANCalendarModule::GetInstance();
    if (!module) return {};
    std::shared_ptr<WANCalendarInstanceSQLModel> model = module->allCalendarInstanceModel(account);
    if (!model) return {};
    return {model->imp(), model};
}

CalendarList moduleEvents(const WANAccount& account) {
    const auto module = WANCalendarModule::GetInstance();
    if (!module) return {};
    std::shared_ptr<WANCalendarEventSQLModel> model = module->allCalendarEventModel(account);
    if (!model) return {};
    return {model->imp(), model};
}

// An empty set returns an empty function, meaning no filter at all. Otherwise true keeps the row:
// with {7} hidden, a row of folder 7 goes and one of folder 8 stays, as does an object that is no
// occurrence. The set is copied into the function, so a later change needs a new function.
acd::FilterSortProxyModel::FilterFunc hiding(const QSet<quint64>& rids) {
    if (rids.isEmpty()) return {};
    return [rids](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& object) {
        const auto row = std::dynamic_pointer_cast<wan::CalendarInstance>(object.objectValue());
        return !row || !rids.contains(row->folderRID());
    };
}

}  // namespace

WANCalendarInstance instanceOf(const acd::ACDVariant& object) {
    return WANCalendarInstance(std::dynamic_pointer_cast<wan::CalendarInstance>(object.objectValue()));
}

// The settings object is borrowed, never deleted here, and must outlive the cache.
KVMCalendarSQLModelCache::KVMCalendarSQLModelCache(Maker instances, Maker events, QSettings* defaults)
    : instances_(instances ? std::move(instances) : Maker(moduleInstances)),
      events_(events ? std::move(events) : Maker(moduleEvents)),
      defaults_(defaults ? defaults : &kvm::defaults::standardUserDefaults()) {}

KVMCalendarSQLModelCache& KVMCalendarSQLModelCache::sharedCache() {
    // Allocated once and never deleted, so its lists are not torn down among the other statics at
    // program exit.
    static KVMCalendarSQLModelCache* const cache = new KVMCalendarSQLModelCache();
    return *cache;
}

QString KVMCalendarSQLModelCache::defaultsKey(const QString& email) {
    return QStringLiteral("SDKZorvelFilteredCalendarFolder") + email;
}

std::shared_ptr<acd::Model> KVMCalendarSQLModelCache::instanceSQLModelForAccount(const WANAccount& account) {
    auto& slot = instanceModels_[account.email()];
    // A maker that returned no list leaves the slot empty, so the next call tries again instead of
    // remembering the failure.
    if (!slot.core) slot = instances_(account);
    return slot.core;
}

std::shared_ptr<acd::Model> KVMCalendarSQLModelCache::eventSQLModelForAccount(const WANAccount& account) {
    auto& slot = eventModels_[account.email()];
    if (!slot.core) slot = events_(account);
    return slot.core;
}

std::shared_ptr<acd::FilterSortProxyModel> KVMCalendarSQLModelCache::filteredInstanceSQLModelForAccount(
    const WANAccount& account) {
    const QSet<quint64> hidden = filteredCalendarFolderRIDsForAccount(account);
    if (auto found = filtered_.find(account.email()); found != filtered_.end()) return found->second;
    auto model = std::make_shared<acd::FilterSortProxyModel>();
    if (auto filter = hiding(hidden)) model->setFilterFunc(std::move(filter));
    const auto source = instanceSQLModelForAccount(account);
    if (source) model->setSourceModel(source);
    model->reset();
    filtered_[account.email()] = model;
    return model;
}

QSet<quint64> KVMCalendarSQLModelCache::filteredCalendarFolderRIDsForAccount(const WANAccount& account) const {
    QSet<quint64> rids;
    // A missing key reads as an empty list, so nothing is hidden for a new account.
    for (const QVariant& value : defaults_->value(defaultsKey(account.email())).toList()) rids.insert(value.toULongLong());
    return rids;
}

void KVMCalendarSQLModelCache::setFilteredCalendarFolderRIDs(const QSet<quint64>& rids, const WANAccount& account) {
    // Without a filtered list yet, the set is only stored; the list picks it up from the settings
    // when it is first made.
    if (auto found = filtered_.find(account.email()); found != filtered_.end()) found->second->updateFilterFunc(hiding(rids));
    QVariantList stored;
    for (quint64 rid : rids) stored.push_back(QVariant::fromValue(rid));
    defaults_->setValue(defaultsKey(account.email()), stored);
    defaults_->sync();
}

void KVMCalendarSQLModelCache::logoutForAccount(const WANAccount& account) {
    // Only the cache's own references go; a caller still holding a list keeps it alive. The hidden
    // folders stay in the settings and apply again at the next login.
    instanceModels_.erase(account.email());
    eventModels_.erase(account.email());
    filtered_.erase(account.email());
}

}  // namespace calendarui
