#pragma once

#include <cstdint>

namespace zorvel_gen {

// 0 is the main (user-interface) thread; every other value is a private
// serial context. The core passes 1 for module and database threads and 2 for
// the log thread; implementations treat every non-zero value alike.
enum class ThreadType : int32_t {
    MAIN = 0,
    SERIAL = 1,
    LOG = 2,
};

}  // namespace zorvel_gen
