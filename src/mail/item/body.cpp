#include "src/mail/item/body.h"

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "driver/util/log_line.h"

namespace wan {

void Body::set_body(const std::string& text) {
    if (text == body_) return;
    const bool wasEmpty = body_.empty();
    body_ = text;
    if (wasEmpty) return;
    if (auto listener = changeListener_.lock()) listener->OnChanged(kChangedBody);
}

void Body::AddEventListener(const std::string& name, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& listener) {
    if (handler_) handler_->AddListener(name, listener, true);
    zorvel::Logger::info(FormatText("Body add event listener, load mask = %d", loadMask_));
    if (name == kBodyLoadedEvent && IsLoaded()) post(0, "", "");
}

void Body::MarkLoaded(int32_t bits) {
    loadMask_ |= bits;
    zorvel::Logger::info(FormatText("Body MarkLoaded, load mask = %d", loadMask_));
    if (IsLoaded()) post(0, "", "");
}

void Body::LoadFromMailBody(const std::shared_ptr<MailBody>& row, const ErrorPtr& error) {
    if (row) {
        // A stored body is not an edit: the change listener is not told.
        body_ = row->body();
        fullBody_ = row->isFullBody();
        MarkLoaded(kComplete);
    } else if (error) {
        post(error->error_code(), error->error_msg(), error->domain());
    }
}

void Body::post(int64_t code, const std::string& message, const std::string& domain) {
    if (handler_) handler_->Notify(kBodyLoadedEvent, code, message, domain);
}

}  // namespace wan
