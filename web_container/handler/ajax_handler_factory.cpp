#include "web_container/handler/ajax_handler_factory.h"

#include <utility>

#include "web_container/handler/ajax_handler_rows.h"

namespace wan {

AjaxHandlerFactory::AjaxHandlerFactory(std::shared_ptr<Account> account) : account_(std::move(account)) {
    handlers_.max_load_factor(1.0f);
}

void AjaxHandlerFactory::RegisterAllHandlers() {
    for (const auto& row : AjaxHandlerRows()) RegisterHandler(row.module, row.method, row.make(account_));
}

void AjaxHandlerFactory::RegisterHandler(const std::string& module, const std::string& method,
                                         AjaxHandlerPtr handler) {
    handlers_[module + method] = std::move(handler);
}

const AjaxHandlerPtr& AjaxHandlerFactory::GetHandler(const std::string& module, const std::string& method) const {
    static const AjaxHandlerPtr kNone;
    auto found = handlers_.find(module + method);
    return found == handlers_.end() ? kNone : found->second;
}

}  // namespace wan
