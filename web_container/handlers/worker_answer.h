// The road of a handler that reads on its own worker thread: the read runs
// there while the handler lives (a handler gone meanwhile answers nothing,
// as the handler contract says) and its answer is handed to the page on
// "main". Without a thread factory (headless tools) the read runs at once.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

template <class Handler>
void AnswerFromWorker(const std::shared_ptr<zorvel_gen::PlatformThread>& thread, std::weak_ptr<Handler> weak,
                      std::function<json11::Json(Handler&)> read, std::function<void(const json11::Json&)> answer) {
    auto work = [weak = std::move(weak), read = std::move(read), answer = std::move(answer)] {
        auto self = weak.lock();
        if (!self) return;
        json11::Json result = read(*self);
        if (answer) postToMain([answer, result = std::move(result)] { answer(result); });
    };
    if (thread) {
        thread->DispatchAsync(std::move(work));
    } else {
        work();
    }
}

}  // namespace wan
