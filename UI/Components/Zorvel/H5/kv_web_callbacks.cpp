/*
 * Hands answers of the core back to the page through a numbered function. Each callback object
 * owns one `PageFunction`: `call` sends a value through the bridge object, and destroying the
 * callback gives the number up.
 */
#include "UI/Components/Zorvel/H5/kv_web_callbacks.h"

#include "UI/Components/Zorvel/H5/kvm_js_caller.h"

namespace zorvel {

PageFunction::~PageFunction() {
    // Number 0 was never registered, so there is nothing to drop. Copying is deleted, so two
    // owners cannot drop one number twice.
    if (isSet()) BridgeObject::dropCallback(object_, id_);
}

void PageFunction::call(const QVariant& value) const {
    if (isSet()) BridgeObject::answerCallback(object_, id_, value);
}

std::shared_ptr<KVWebStringCallback> KVWebStringCallback::makeCallback(BridgeObject* object, int functionId) {
    return std::make_shared<KVWebStringCallback>(object, functionId, false);
}

std::shared_ptr<KVWebStringCallback> KVWebStringCallback::makeJSONCallback(BridgeObject* object, int functionId) {
    return std::make_shared<KVWebStringCallback>(object, functionId, true);
}

KVWebStringCallback::KVWebStringCallback(BridgeObject* object, int functionId, bool returnJSON)
    : function_(object, functionId), returnJSON_(returnJSON) {}

void KVWebStringCallback::call(const QString& text) {
    if (!returnJSON_) return function_.call(text);
    bool ok = false;
    // The text "12" reaches the page as the number 12. Broken text such as "{a" becomes an empty
    // object, so the page function is still called.
    const QVariant parsed = parseJSONFragment(text.toUtf8(), &ok);
    function_.call(ok ? parsed : QVariant(QVariantMap()));
}

std::shared_ptr<KVWebIntCallback> KVWebIntCallback::makeCallback(BridgeObject* object, int functionId) {
    return std::make_shared<KVWebIntCallback>(object, functionId);
}

KVWebIntCallback::KVWebIntCallback(BridgeObject* object, int functionId) : function_(object, functionId) {}

void KVWebIntCallback::call(qint32 value) { function_.call(value); }

}  // namespace zorvel
