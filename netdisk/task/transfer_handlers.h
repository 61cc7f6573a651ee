// The handlers a transfer task reports to: progress, an end without the
// content in place (stop) and completion (finish). Each receives the row as
// it is at that moment. A task calls exactly one of stop and finish, once,
// on every path that ends it for good; progress may come any number of
// times before.
#pragma once

#include <functional>
#include <memory>

namespace wan {

class OpenFile;

using TransferHandler = std::function<void(const std::shared_ptr<OpenFile>&)>;

struct TransferHandlers {
    TransferHandler update;
    TransferHandler stop;
    TransferHandler finish;
};

}  // namespace wan
