#include "web_container/handler/i_ajax_handler.h"

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace wan {

void IAjaxHandler::InterpectAjax(int32_t&, const std::string&, const json11::Json&, const std::string&,
                                 const std::string&, AjaxAnswer) {}

bool IAjaxHandler::AcceptRequest(const json11::Json&) { return true; }

bool IAjaxHandler::IsEventRequest(int32_t& type, const json11::Json&) { return type != 1; }

void IAjaxHandler::unregisterModel(const std::string&) {}

const std::shared_ptr<zorvel_gen::PlatformThread>& IAjaxHandler::workerThread(const char* name) {
    if (!worker_) {
        auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
        if (factory) worker_ = factory->CreateThread(name, zorvel_gen::ThreadType::SERIAL);
    }
    return worker_;
}

}  // namespace wan
