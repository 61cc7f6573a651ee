// The handler table of one web-container module or compose bridge: which
// handler object answers which (module, method) of the web pages.
//
// The key is the module text immediately followed by the method text, case
// included. The table is filled once, right after it is made, on the thread
// that made it, and only read afterwards, so it takes no lock.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "web_container/handler/i_ajax_handler.h"

namespace wan {

class AjaxHandlerFactory {
public:
    // An empty table; every handler it makes works for this account.
    explicit AjaxHandlerFactory(std::shared_ptr<Account> account);

    // Fills the table with its 27 rows, one new handler object per row (two
    // rows naming one class get two objects that share no state).
    void RegisterAllHandlers();
    // Stores `handler` under module + method, replacing what was there.
    void RegisterHandler(const std::string& module, const std::string& method, AjaxHandlerPtr handler);
    // The handler under module + method, or an empty pointer.
    const AjaxHandlerPtr& GetHandler(const std::string& module, const std::string& method) const;

    const std::shared_ptr<Account>& account() const { return account_; }
    size_t size() const { return handlers_.size(); }

private:
    std::unordered_map<std::string, AjaxHandlerPtr> handlers_;
    const std::shared_ptr<Account> account_;
};

}  // namespace wan
