// The rows of the handler table, in registration order: which handler
// class answers which (module, method) of the web pages.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "web_container/handler/i_ajax_handler.h"

namespace wan {

struct AjaxHandlerRow {
    const char* module;
    const char* method;
    // Makes a new handler object for the table's account.
    std::function<AjaxHandlerPtr(const std::shared_ptr<Account>&)> make;
};

const std::vector<AjaxHandlerRow>& AjaxHandlerRows();

}  // namespace wan
