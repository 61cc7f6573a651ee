// The rows of the handler table, in registration order: which handler
// class answers which (module, method) of the web pages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web_container/handler/i_ajax_handler.h"

namespace wan {

using AjaxHandlerMaker = std::function<AjaxHandlerPtr(const std::shared_ptr<Account>&)>;

struct AjaxHandlerRow {
    const char* module;
    const char* method;
    // Makes a new handler object for the table's account.
    AjaxHandlerMaker make;
};

// A copy of the rows as they stand; tables built later see later makers.
std::vector<AjaxHandlerRow> AjaxHandlerRows();

// Lets a kit above this layer put its handler in place of a row's stand-in:
// every row of (module, method) gets `make`, for the tables built from then
// on. False, and nothing changed, when no row has that pair or `make` is
// empty. Safe on any thread.
bool ReplaceAjaxHandlerMaker(const std::string& module, const std::string& method, AjaxHandlerMaker make);

// Puts every row's own stand-in back, as before any kit replaced one: for a
// process that unloads its kits (a test that installed one, as it ends).
// Tables already built keep their handlers.
void RestoreDefaultAjaxHandlerMakers();

}  // namespace wan
