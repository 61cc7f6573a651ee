// Hands work to the platform thread "main", where callers hear answers.
#pragma once

#include <functional>
#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace wan {

// Runs `work` later on "main"; at once when the platform gave no main
// thread (headless tools), so that no answer is lost.
inline void postToMain(std::function<void()> work) {
    if (!work) return;
    const auto& holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    if (holder && holder->main_thread) {
        holder->main_thread->DispatchAsync(std::move(work));
    } else {
        work();
    }
}

// Whether the caller runs on "main"; true when the platform gave no main
// thread (headless tools, where everything runs on one thread).
inline bool onMainThread() {
    auto main = zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread.load();
    return !main || main->IsCurrentThread();
}

// Runs `work` now when the caller is on "main", else posts it there.
inline void runOnMain(std::function<void()> work) {
    if (!work) return;
    if (onMainThread()) {
        work();
    } else {
        postToMain(std::move(work));
    }
}

}  // namespace wan
