// The service's calendar item applied to the calendar tables: the item sync
// makes one entity per item of a calendar folder's answer ("calendar"
// items) and one for the answer as a whole. Item entities read their item
// into new Calendar, CalendarEvent and Attachment rows in memory; the
// answer's entity then writes them in three batches: changed items (their
// events replaced, occurrences rebuilt), removed items (with their events
// and occurrences) and new items (inserted and expanded).
//
// A local row is the folder's Calendar row with the item's "itemId". An
// item whose local change is still being uploaded (calendar_pending_changes.h)
// is left as it is by changes, removals and full resyncs alike, and so is
// an item made here that has no item id yet.
//
// Threads: every call runs on the write queue, inside the sync's job for
// one answer, and reads through that job's connection.
#pragma once

#include <memory>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/mail_common/sync/sync_entity.h"

namespace wan {

class MutableAttachment;
class MutableCalendar;
class MutableCalendarEvent;
class SyncBizStoreContext;

class CalendarSyncEntity final : public ISyncEntity {
public:
    static constexpr const char* kItemType = "calendar";
    static constexpr int32_t kAttachmentParentType = 1;

    void ParseItem(const json11::Json& item) override { item_ = item; }
    void OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) override;
    bool ExistsLocally(const std::shared_ptr<SyncContext>& context) override;
    void OnCreate(const std::shared_ptr<SyncContext>& context) override;
    void OnModify(const std::shared_ptr<SyncContext>& context) override;
    void OnDelete(const std::shared_ptr<SyncContext>& context) override;
    // Calendar items have no actions beyond create, change and delete.
    bool KnowsAction(int32_t) const override { return false; }
    // An item whose events carry a time, a sequence or an alarm that is not
    // a whole number the JSON reader keeps exactly (2^53 at most) cannot be
    // applied; in a full resync, neither can one without a text "itemId".
    const char* UnreadableItem(const json11::Json& item, int32_t action, bool fullSync) const override;
    void PostBatchProcessIfNeeded(const std::shared_ptr<SyncContext>& context,
                                  const std::shared_ptr<IncrementDataGroup>& group, const SyncEntityList& created,
                                  const SyncEntityList& modified, const SyncEntityList& deleted) override;

    const std::shared_ptr<MutableCalendar>& calendar() const { return calendar_; }
    const std::vector<std::shared_ptr<MutableCalendarEvent>>& events() const { return events_; }
    const std::vector<std::shared_ptr<MutableAttachment>>& attachments() const { return attachments_; }

private:
    void fill(const std::shared_ptr<MutableCalendar>& calendar, const std::shared_ptr<SyncBizStoreContext>& store);

    json11::Json item_;
    std::shared_ptr<MutableCalendar> calendar_;
    std::vector<std::shared_ptr<MutableCalendarEvent>> events_;
    std::vector<std::shared_ptr<MutableAttachment>> attachments_;
};

class CalendarSyncEntityFactory final : public ISyncEntityFactory {
public:
    std::shared_ptr<ISyncEntity> Create() override { return std::make_shared<CalendarSyncEntity>(); }
};

}  // namespace wan
