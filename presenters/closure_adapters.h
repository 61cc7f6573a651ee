// Closure forms of the callback objects the screens hand to presenters, so
// that a user interface can pass a lambda where an operation takes a
// callback interface, and a missing closure where one takes a function.
//
// Each adapter calls its function on the thread the core calls it on; a
// screen that must run on its own thread moves the work there itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/callbacks.h"
#include "presenters/zorvel_gen/search_module.h"
#include "src/skeleton/sdk/cb_wrapper.h"

namespace wan {

// The combined search's result callback over a function (null: results
// are ignored).
using SearchSuccessCallbackImp =
    _cbwrapper<zorvel_gen::SearchSuccessCallback, void, const std::string&, const zorvel_gen::SearchMails&,
               const zorvel_gen::SearchEvents&, const zorvel_gen::SearchContacts&>;

// A progress callback over a function (null: progress is ignored).
using ProgressCallbackImp = _cbwrapper<zorvel_gen::ProgressCallback, void, int64_t, int64_t>;

// A completion without arguments; a missing closure does nothing.
inline std::function<void()> NoParamBlock(std::function<void()> block) {
    if (!block) return [] {};
    return block;
}

// A failure closure; a missing closure does nothing.
inline std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> ErrorParamBlock(
    std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> block) {
    if (!block) return [](const std::shared_ptr<zorvel_gen::Error>&) {};
    return block;
}

}  // namespace wan
