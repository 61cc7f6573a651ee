// Answers of the core delivered to a page function. The page hands a
// function to a native call; the bootstrap keeps it under a number, and
// these callbacks, given to the core, call it through their bridge object
// each time the core answers. The page function is forgotten once the core
// lets the callback go. `call` may come on any thread; the page hears on the
// GUI thread, in the order of the calls.
#pragma once

#include <QPointer>
#include <memory>

#include "UI/Components/Zorvel/H5/bridge_page_host.h"
#include "bridge/web_container/wan_web_callbacks.h"

namespace zorvel {

// The page function kept under one number of one bridge object.
class PageFunction {
public:
    PageFunction() = default;
    PageFunction(BridgeObject* object, int id) : object_(object), id_(id) {}
    PageFunction(const PageFunction&) = delete;
    PageFunction& operator=(const PageFunction&) = delete;
    ~PageFunction();

    // False for a call that handed no function (number 0).
    bool isSet() const { return id_ > 0; }
    void call(const QVariant& value) const;

private:
    QPointer<BridgeObject> object_;
    int id_ = 0;
};

class KVWebStringCallback final : public WANAjaxCallback {
public:
    // Text mode: the page function gets the text. JSON mode: it gets the
    // parsed value (a bare number, string or literal accepted), an empty
    // object when the text is no JSON.
    static std::shared_ptr<KVWebStringCallback> makeCallback(BridgeObject* object, int functionId);
    static std::shared_ptr<KVWebStringCallback> makeJSONCallback(BridgeObject* object, int functionId);
    KVWebStringCallback(BridgeObject* object, int functionId, bool returnJSON);

    void call(const QString& text) override;
    bool returnsJSON() const { return returnJSON_; }

private:
    PageFunction function_;
    bool returnJSON_;
};

class KVWebIntCallback final : public WANWebIntCallback {
public:
    static std::shared_ptr<KVWebIntCallback> makeCallback(BridgeObject* object, int functionId);
    KVWebIntCallback(BridgeObject* object, int functionId);

    void call(qint32 value) override;

private:
    PageFunction function_;
};

}  // namespace zorvel
