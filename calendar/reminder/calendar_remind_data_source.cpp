/*
 * Turns the changes of a live occurrence list into two kinds of listener calls: ids that left, and
 * items to remind. `Reset` builds the list; around a change the delegate calls collect rows in
 * three maps, and the content call runs `OnDataChange`, which empties them. Deletions go straight
 * to "main", while candidates first pass a database read that drops events without an alarm and
 * then reach `OnInstancesBuild`. The maps carry no lock and rely on the list's serial thread. A
 * shared_ptr must own the source before `Reset`, which registers it as a delegate.
 */
#include "calendar/reminder/calendar_remind_data_source.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "acd/filter_sort_sql_model.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace calendar_remind_detail {

constexpr const char* kModule = "CalendarRemindDataSource";
constexpr const char* kThreadName = "CalendarRemindDataSource";

using InstanceList = acd::FilterSortSQLModel<CalendarInstance, CalendarInstance>;

// Null for a null model and for a row of another type, so callers need one check.
std::shared_ptr<CalendarInstance> instanceAt(acd::Model* model, ACDIP ip) {
    return model ? std::dynamic_pointer_cast<CalendarInstance>(model->objectAtACDIP(ip).objectValue()) : nullptr;
}

// A path already recorded keeps its first entry.
void record(std::map<ACDIP, std::shared_ptr<CalendarInstance>>& rows, acd::Model* model, ACDIP ip) {
    if (rows.count(ip)) return;
    // A path without an instance leaves no entry, so the maps hold no null and `OnDataChange` can
    // dereference their values unchecked.
    if (auto instance = instanceAt(model, ip)) rows.emplace(ip, std::move(instance));
}

}  // namespace calendar_remind_detail

CalendarRemindDataSource::CalendarRemindDataSource(std::shared_ptr<SDKContext> context,
                                                   const std::shared_ptr<User>& user)
    : context_(std::move(context)),
      user_(user),
      thread_([] {
          auto threads = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
          return threads ? threads->CreateThread(calendar_remind_detail::kThreadName, zorvel_gen::ThreadType::SERIAL)
                         : nullptr;
      }()) {}

void CalendarRemindDataSource::setRemindDataListener(std::shared_ptr<zorvel_gen::CalendarRemindDataListener> listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

std::shared_ptr<zorvel_gen::CalendarRemindDataListener> CalendarRemindDataSource::listener() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A counted copy: the listener is called after the lock is released and may set another
    // listener from inside the call.
    return listener_;
}

std::shared_ptr<acd::Model> CalendarRemindDataSource::model() {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_;
}

void CalendarRemindDataSource::Reset() {
    // Makes the next `OnDataChange` walk the whole new list instead of the inserted rows, unless
    // the mode is set.
    firstPass_ = false;
    auto user = user_.lock();
    if (!user || !context_) return;
    auto database = context_->GetContext(user->email());
    if (!database) return;
    auto model = std::make_shared<calendar_remind_detail::InstanceList>(thread_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        model_ = model;
    }
    const int64_t resetMoment = zorvel::date::now_time_interval();
    std::weak_ptr<CalendarRemindDataSource> weak = weak_from_this();
    // Registered before the set-up, not after it: the list reports from the
    // moment it is set up, and a first report missed would leave the
    // occurrences it holds unreported until the next change.
    model->addDelegate(shared_from_this());
    // Zero needs a query of its own: bound into the first one, it would ask for startTime <=
    // resetMoment and leave just the occurrences already begun. With a limit of 604800 and a reset
    // at 1000000, the list holds starts up to 1604800 and ends from 1000000 on.
    if (futureLimit_.load() != 0) {
        // The limit as it is at each query, not as it was at the reset.
        model->setup(database, "startTime <= ? and endTime >= ?", "startTime,endTime", "", -1,
                     [weak, resetMoment](const std::shared_ptr<gem::SQLQuery>& q) {
                         // Should the source be gone, the default limit still fills the
                         // placeholder. The binds follow the order of the question marks.
                         auto self = weak.lock();
                         q->bind(resetMoment + (self ? self->futureLimit_.load() : kDefaultFutureLimit));
                         q->bind(resetMoment);
                     },
                     nullptr, false, nullptr, acd::ACDVariant(), true);
    } else {
        model->setup(database, "endTime >= ?", "startTime,endTime", "", -1,
                     [resetMoment](const std::shared_ptr<gem::SQLQuery>& q) { q->bind(resetMoment); }, nullptr,
                     false, nullptr, acd::ACDVariant(), true);
    }
}

void CalendarRemindDataSource::acdModelDidChangeContent(acd::Model*) { OnDataChange(); }

void CalendarRemindDataSource::acdModelReset(acd::Model*) { OnDataChange(); }

void CalendarRemindDataSource::acdModelWillChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) {
    // The removed and updated paths still address the rows before the change.
    for (ACDIP ip : delta.removed) calendar_remind_detail::record(removed_, model, ip);
    for (ACDIP ip : delta.updated) calendar_remind_detail::record(updated_, model, ip);
}

void CalendarRemindDataSource::acdModelDidChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) {
    for (ACDIP ip : delta.removed) {
        // A path both updated and removed counts as removed. The call before the change recorded
        // it in both maps; here the updated entry goes, and emplace leaves a removed entry that is
        // already there.
        auto it = updated_.find(ip);
        if (it == updated_.end()) continue;
        removed_.emplace(ip, it->second);
        updated_.erase(it);
    }
    for (ACDIP ip : delta.inserted) calendar_remind_detail::record(inserted_, model, ip);
}

void CalendarRemindDataSource::OnDataChange() {
    auto user = user_.lock();
    if (!user) return;
    std::weak_ptr<CalendarRemindDataSource> weak = weak_from_this();
    if (!removed_.empty()) {
        std::vector<std::string> ids;
        for (const auto& [ip, instance] : removed_) {
            LogInfo(calendar_remind_detail::kModule, "OnDataChange", "", "instance(notification id = %s) on delete",
                    instance->notificationId().c_str());
            ids.push_back(instance->notificationId());
        }
        // The listener is looked up on "main" at the moment of the call, so one set in the
        // meantime gets the ids.
        postToMain([weak, ids = std::move(ids), user] {
            auto self = weak.lock();
            if (!self) return;
            if (auto listener = self->listener()) listener->OnDeleteRemindForInstances(ids, user);
        });
    }
    std::vector<std::shared_ptr<CalendarInstance>> candidates;
    // `firstPass_` turns true once a pass after the reset is over. With five rows, two of them
    // just inserted, the first pass takes all five, or the two if the mode is set; a later pass
    // takes the two.
    if (firstPass_.load() || mode_.load()) {
        for (const auto& [ip, instance] : inserted_) candidates.push_back(instance);
    } else if (auto list = model()) {
        const uint32_t rows = list->numberOfRowsInSection(0);
        for (uint32_t row = 0; row < rows; ++row) {
            if (auto instance = calendar_remind_detail::instanceAt(list.get(), makeACDIP(0, row))) {
                candidates.push_back(std::move(instance));
            }
        }
    }
    // Paths have a meaning for one change alone: an entry left here would make `record` skip the
    // same path in the next change.
    removed_.clear();
    updated_.clear();
    inserted_.clear();
    firstPass_ = true;

    auto database = context_ ? context_->GetContext(user->email()) : nullptr;
    if (!database) return;
    database->executeRead([weak, user, candidates = std::move(candidates)](const std::shared_ptr<gem::ReadConnection>& c) {
        Items kept;
        for (const auto& instance : candidates) {
            auto event = CalendarEvent::objectWithRID(instance->eventRID(), c);
            auto calendar = Calendar::objectWithRID(instance->calendarRID(), c);
            // The read runs later than the change, so the event or the calendar may be gone by
            // now.
            if (!event || !calendar) continue;
            // No alarm counts as 0: an alarm of 900 passes, 0 or none does not.
            if (event->alarm().value_or(0) <= 0) continue;
            // The subject is masked, as every subject in the log.
            LogDebug(calendar_remind_detail::kModule, "OnDataChange", "", "instance (%s, rid: %lld) should remind",
                     zorvel::StringUtils::ConvertToSensitiveDisplay(event->subject()).c_str(),
                     static_cast<long long>(instance->rid()));
            auto attachments =
                AttachmentEntity::attachmentsInParentOnConnection(static_cast<int64_t>(event->rid()), c, 1);
            kept.push_back(std::make_shared<CalendarInstanceItem>(user, instance, event, calendar, attachments));
        }
        postToMain([weak, kept = std::move(kept)] {
            if (auto self = weak.lock()) self->OnInstancesBuild(kept);
        });
    });
}

void CalendarRemindDataSource::OnInstancesBuild(const Items& items) {
    LogInfo(calendar_remind_detail::kModule, "OnInstancesBuild", "", "on new remind instances size = %d",
            static_cast<int>(items.size()));
    if (items.empty()) return;
    // `this->` is needed, as the new variable hides the method of the same name.
    if (auto listener = this->listener()) listener->OnNewRemindForInstannces(items);
}

}  // namespace wan
