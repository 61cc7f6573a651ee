/*
 * Posts member calls to a serial thread through ThreadDispatchSafeAsyncInvoke and checks that they
 * run while the object lives and are dropped once it is gone. An empty DispatchSync serves as the
 * barrier: on a serial queue it returns after the calls posted earlier, so the checks behind it
 * see their effects.
 */
#include <gtest/gtest.h>

#include <future>

#include "ZorvelSDK-Depends/common/thread/thread_dispatch.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace {

// The tests hand over a raw pointer, so the object has to be owned by a shared_ptr for its
// lifetime to be found from that pointer.
struct Base : std::enable_shared_from_this<Base> {
    virtual ~Base() = default;
    virtual void record(std::string text, int n) { seen += text + std::to_string(n); }
    std::string seen;
};

struct Derived : Base {
    void record(std::string text, int n) override { seen += "derived:" + text + std::to_string(n); }
};

TEST(ThreadDispatchSafeAsyncInvoke, CallsTheMemberVirtuallyWhileTheObjectLives) {
    auto thread = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory->CreateThread(
        "invoke", zorvel_gen::ThreadType::SERIAL);
    auto object = std::make_shared<Derived>();
    std::string text = "a";
    // Pointer and member are both typed as Base, so the "derived:" prefix can come only from
    // virtual dispatch.
    zorvel::ThreadDispatchSafeAsyncInvoke(static_cast<Base*>(object.get()), thread, &Base::record, text, 1);
    text = "changed";  // arguments were copied
    thread->DispatchSync([] {});
    EXPECT_EQ(object->seen, "derived:a1");
}

TEST(ThreadDispatchSafeAsyncInvoke, DoesNothingOnceTheObjectIsGone) {
    auto thread = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory->CreateThread(
        "invoke-gone", zorvel_gen::ThreadType::SERIAL);
    std::promise<void> released;
    auto gate = released.get_future().share();
    thread->DispatchAsync([gate] { gate.wait(); });  // holds the queue until the object is gone
    auto object = std::make_shared<Base>();
    std::weak_ptr<Base> weak = object;
    // Queued behind the closed gate, this call is still pending when reset() drops the only strong
    // reference.
    zorvel::ThreadDispatchSafeAsyncInvoke(object.get(), thread.get(), &Base::record, std::string("x"), 2);
    object.reset();
    released.set_value();
    thread->DispatchSync([] {});
    EXPECT_TRUE(weak.expired());  // the posted call kept no strong reference
}

}  // namespace
