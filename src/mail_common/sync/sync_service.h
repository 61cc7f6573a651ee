// The contract the two item-sync services share.
//
// A kit gets the account's service from the registry (sync_registry.h),
// builds one parent per folder or space and calls `SyncItemsInParents` with
// its item type name, the filter type (folder sync; 9 pages older items) or
// data scope (space sync), the window size and one callback. Everything
// else runs inside the service: requests, applying answers through the
// kit's sync entities, storing the parents' new sync points, further passes
// while the service reports more, and the reports.
//
// The callback (`SyncCallback`) takes, in order:
//   1 bool   the parent's pass was applied (false on any failure);
//   2 int    success: folder sync 1 for a pass without items, 0 with items,
//            space sync 0; a failed request: the service's result code
//            (300 for an answer without results or one that cannot be
//            applied, and in the folder sync for a result code of 0: a
//            failed request there is never 0, except for an answer that came
//            after its service was released, 0 with `kSyncServiceGone`); a
//            failed parent: 0;
//   3 string success: empty; a failed request: the result message (an
//            answer without results: "the sync answer has no results"); a
//            failed folder-sync parent: its "errorCode" text, never empty
//            ("1" when the answer was dropped because the folder changed
//            meanwhile);
//   4 list   folder sync: the entities made from created items of this
//            pass; else empty;
//   5 bool   folder sync: a further pass follows for this parent (more
//            changes wait); else false.
// It is called on "main", for each parent exactly once with a final report
// (5 false), or once for a whole request that failed; a folder-sync parent
// may hear non-final reports (5 true) before its final one. Reports of one
// answer come after its rows are committed and before any report of the
// next answer.
//
// The services call their own steps through the virtual table, so that the
// ordering wrapper (`SyncServiceProxy`) can take them over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/sync/sync_entity.h"
#include "src/mail_common/sync/sync_params.h"
#include "src/mail_common/sync/sync_service_common.h"
#include "src/mail_common/sync/sync_parents.h"

namespace wan {

class ApiSyncItemV1Response;
class ApiSyncItemV2Response;
class IncrementDataGroup;

using SyncCallback = std::function<void(bool success, int32_t code, const std::string& message,
                                        const SyncEntityList& createdEntities, bool willContinue)>;

// Whether a folder-sync report stands for its whole request rather than one
// parent: a failure with a code, without a parent's "errorCode" text, or of
// an answer that came after its service was released. Such a report is the
// request's only one; its parents hear nothing more.
inline bool SyncReportAnswersWholeRequest(bool success, int32_t code, const std::string& message) {
    return !success && (code != 0 || message.empty() || message == kSyncServiceGone);
}

// A refresh of several parents in one request: each parent gives its last
// report in turn, and the refresh is answered once, after the last of them,
// with the first failure when one failed. Answered at the first report
// instead, a later parent's failure would be heard as success. A report that
// stands for the whole request (a failed request, or one of a further pass
// that went out in several requests) ends the refresh at once: its failure
// is the answer whatever the others bring. Used on the thread the sync
// service reports on.
class WholeRefreshTally {
public:
    explicit WholeRefreshTally(size_t parents) : outstanding_(parents) {}

    // Takes one report; true for the one report that ends the refresh.
    bool Take(bool success, int32_t code, const std::string& message, bool willContinue) {
        if (answered_ || (success && willContinue)) return false;
        if (!success && !failed_) {
            failed_ = true;
            code_ = code;
            message_ = message;
        }
        if (SyncReportAnswersWholeRequest(success, code, message)) {
            outstanding_ = 0;
        } else if (outstanding_ > 0) {
            --outstanding_;
        }
        if (outstanding_ > 0) return false;
        answered_ = true;
        return true;
    }

    bool failed() const { return failed_; }
    // The first failure's code and text; a parent the service refuses in its
    // answer fails with code 0, which its caller must not read as success.
    int32_t code() const { return code_; }
    const std::string& message() const { return message_; }

private:
    size_t outstanding_;
    bool answered_ = false;
    bool failed_ = false;
    int32_t code_ = 0;
    std::string message_;
};

// The records that go with each parent interface.
template <class P>
struct SyncServiceTraits;

template <>
struct SyncServiceTraits<IAsSyncV1Parent> {
    using Param = SyncV1Param;
    using Result = SyncV1Result;
    using Response = ApiSyncItemV1Response;
};

template <>
struct SyncServiceTraits<IAsSyncV2Parent> {
    using Param = SyncV2Param;
    using Result = SyncResult;
    using Response = ApiSyncItemV2Response;
};

template <class P>
class ISyncService {
public:
    using Parent = P;
    using Param = typename SyncServiceTraits<P>::Param;
    using Result = typename SyncServiceTraits<P>::Result;
    using Response = typename SyncServiceTraits<P>::Response;
    using ParentList = std::vector<std::shared_ptr<P>>;

    // Virtual: held and let go of through this interface (shared pointers).
    virtual ~ISyncService() = default;

    // Sends the requests of one pass over `parents` and returns the handle
    // that cancels them (a further pass is not reached through it).
    // `windowSize`: items per parent per pass (folder sync; the space sync
    // always asks for 20); `reserved` is not read.
    virtual std::shared_ptr<zorvel_gen::ICancel> SyncItemsInParents(const ParentList& parents, int32_t filterType,
                                                                    const std::string& typeName,
                                                                    const SyncCallback& callback, int32_t windowSize,
                                                                    int32_t reserved) = 0;
    // Applies an answer; `parents` is the request's list, in its order.
    virtual void ProcessApiResponse(const ParentList& parents, const std::shared_ptr<Response>& response,
                                    const SyncCallback& callback, const std::shared_ptr<SyncContext>& context) = 0;
    // Runs a further pass for the parents whose answer said more changes wait.
    virtual void ContinueSyncInParents(const std::shared_ptr<ParentList>& parents, const std::shared_ptr<Param>& param,
                                       const std::string& typeName, const SyncCallback& callback,
                                       const std::shared_ptr<SyncContext>& context) = 0;
    // Reports one parent's result (`group` may be null).
    virtual void NotifyComplete(const std::shared_ptr<Result>& result, const SyncCallback& callback,
                                const std::shared_ptr<IncrementDataGroup>& group,
                                const std::shared_ptr<SyncContext>& context) = 0;
};

}  // namespace wan
