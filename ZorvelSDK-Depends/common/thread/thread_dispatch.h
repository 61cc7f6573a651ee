// Posting a member call to a platform thread without keeping its object
// alive: the call happens only if the object still exists when it runs.
#pragma once

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"

namespace zorvel {

// `object` must be owned by a shared pointer (T derives, directly or through a
// base, from enable_shared_from_this); the arguments are copied. Virtual
// members are called virtually. Returns whether the call was posted (not
// when there is no thread, or no shared pointer owns the object).
template <class T, class C, class R, class... Params, class... Args>
bool ThreadDispatchSafeAsyncInvoke(T* object, zorvel_gen::PlatformThread* thread, R (C::*member)(Params...),
                                   Args&&... args) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the object's class");
    if (!object || !thread) return false;
    auto weak = object->weak_from_this();
    if (weak.expired()) return false;
    thread->DispatchAsync(
        [weak = std::move(weak), member, bound = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)] {
            auto strong = weak.lock();
            if (!strong) return;
            auto* target = static_cast<T*>(strong.get());
            std::apply([&](const auto&... values) { (target->*member)(values...); }, bound);
        });
    return true;
}

template <class T, class C, class R, class... Params, class... Args>
bool ThreadDispatchSafeAsyncInvoke(T* object, const std::shared_ptr<zorvel_gen::PlatformThread>& thread,
                                   R (C::*member)(Params...), Args&&... args) {
    return ThreadDispatchSafeAsyncInvoke(object, thread.get(), member, std::forward<Args>(args)...);
}

}  // namespace zorvel
