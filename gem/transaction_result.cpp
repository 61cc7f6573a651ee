/*
 * Gives a write job's outcome to its completion on the first call and ignores later ones; the
 * destructor makes that call when nobody else has.
 */
#include "gem/transaction_result.h"

#include <exception>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace gem {

CompletionOnce::~CompletionOnce() {
    if (!answered()) (*this)(TransactionResult::notRun("job dropped before it ran"));
}

void CompletionOnce::operator()(const TransactionResult& result) {
    if (answered_.exchange(true, std::memory_order_acq_rel)) return;
    // Emptied before the call, so what the completion captured is freed on return.
    TransactionCompletion completion = std::move(completion_);
    completion_ = nullptr;
    if (!completion) return;
    try {
        completion(result);
    } catch (const std::exception&) {
        zorvel::Logger::error("<Transaction> a write job's completion threw; ignored");
    } catch (...) {
        zorvel::Logger::error("<Transaction> a write job's completion threw; ignored");
    }
}

}  // namespace gem
