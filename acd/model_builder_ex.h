// `acd::ModelBuilderEx`: turns a row object read by a typed live list into
// the view item that list shows. Runs on the list's read connection queue,
// with that connection; it must not touch user-interface objects.
#pragma once

#include <memory>

#include "acd/values/iacd_kv.h"

namespace gem {
class ReadConnection;
}

namespace acd {

class ModelBuilderEx {
public:
    virtual ~ModelBuilderEx() = default;
    // The item for `row`; null leaves the row out of the list.
    virtual std::shared_ptr<IACDKV> build(const std::shared_ptr<IACDKV>& row,
                                          const std::shared_ptr<gem::ReadConnection>& connection) = 0;
};

}  // namespace acd
