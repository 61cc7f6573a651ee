// Posting a member call to a platform thread without keeping the object
// alive: the call runs only if the object still exists when the thread gets
// to it, and does nothing otherwise.
#pragma once

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"

namespace zorvel {

// `object` derives from std::enable_shared_from_this and is owned by a
// shared pointer; `member` may be virtual. The arguments are copied.
template <typename T, typename Member, typename... Args>
void ThreadDispatchSafeAsyncInvoke(T* object, zorvel_gen::PlatformThread* thread, Member member, Args... args) {
    if (!object || !thread) return;
    std::weak_ptr<T> weak = std::static_pointer_cast<T>(object->shared_from_this());
    thread->DispatchAsync([weak = std::move(weak), member, args = std::make_tuple(std::move(args)...)]() mutable {
        if (auto self = weak.lock()) {
            std::apply([&](auto&... a) { ((*self).*member)(a...); }, args);
        }
    });
}

}  // namespace zorvel
