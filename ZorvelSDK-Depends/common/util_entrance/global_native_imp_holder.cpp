#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace zorvel {

const std::shared_ptr<GlobalNativeImpHolder>& GlobalNativeImpHolder::sharedInstance() {
    // Created once, thread-safely, and never freed: worker threads may read
    // the holder while the process runs its static destructors.
    static auto* holder = new std::shared_ptr<GlobalNativeImpHolder>(std::make_shared<GlobalNativeImpHolder>());
    return *holder;
}

}  // namespace zorvel
