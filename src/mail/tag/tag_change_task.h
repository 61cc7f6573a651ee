// The shared road of the two user actions on one of the account's tags,
// its rename and recolour (`UpdateTagTask`) and its removal
// (`RemoveTagTask`): one request to the service, and once the service has
// taken it, the same change in table Tag of the user database. The tag list
// of the user interface follows that table, so the local change is what the
// user sees until the next tag sync.
//
// Ends exactly once, on "main":
// - the service answered "resultCode" "success": the local change, then
//   success (also when the tag has no local row: the service has it done);
// - an answer the RPC client took as success with any other "resultCode"
//   (the number 200, none): failure 300 with an empty message, nothing
//   changed;
// - an answer with another code, or no answer: failure with its code and
//   "resultMsg";
// - the local change could not be committed: failure 300, nothing changed.
// A task released before the answer does nothing further.
//
// Threads: `process` on "main"; the answer on the RPC client's delivery
// thread, which waits for the write job on the user database's write queue
// (that queue never waits on it).
#pragma once

#include <memory>
#include <string>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace gem {
class ReadWriteConnection;
}

namespace wan {

class TagChangeResponse : public ApiBaseResponse {
public:
    explicit TagChangeResponse(const json11::Json& answer);

    // Only the text "success" as "resultCode" says the service did it.
    bool success = false;
};

class TagChangeTask : public BizBaseTask, public std::enable_shared_from_this<TagChangeTask> {
public:
    static constexpr int32_t kNotAppliedCode = 300;

    void process() override;
    // Applies an answer the RPC client accepted.
    void processUpdateTagResponse(const std::shared_ptr<TagChangeResponse>& response);

protected:
    TagChangeTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    virtual std::shared_ptr<ApiBaseRequest> makeRequest() = 0;
    // The local change, inside one write transaction; false when a
    // statement failed (the transaction is then rolled back).
    virtual bool applyLocally(const std::shared_ptr<gem::ReadWriteConnection>& connection) = 0;

private:
    void finishOnMain(ErrorPtr error);
};

}  // namespace wan
