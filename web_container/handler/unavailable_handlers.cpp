#include "web_container/handler/unavailable_handlers.h"

#include "web_container/handler/common_ajax_util.h"

namespace wan {

void UnavailableKitHandler::InterpectAjax(const std::string&, const json11::Json&, AjaxAnswer answer) {
    if (answer) answer(CommonAjaxUtil::NotAvailableResult(kit_));
}

void UnavailableKitHandler::InterpectAjax(int32_t&, const std::string&, const json11::Json&, const std::string&,
                                          const std::string&, AjaxAnswer answer) {
    if (answer) answer(CommonAjaxUtil::NotAvailableResult(kit_));
}

bool OperateItemsHandler::AcceptRequest(const json11::Json& params) {
    return params["storageType"].is_string() && params["storageType"].string_value() == kPersonalContactCjType &&
           params["op"].is_string() && params["op"].string_value() == "delete_permanent";
}

}  // namespace wan
