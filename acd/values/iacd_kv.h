// `acd::IACDKV`: the interface of row objects and view objects that live in
// list models. Models read rows only through `valueForKey`; the user
// interface picks the class it makes for a row by `className`.
//
// The attached value is a plain member without a lock: it belongs to the
// thread that owns the list the object is shown in.
#pragma once

#include <string>

#include "acd/values/acd_variant.h"
#include "acd/values/iacd_unknown.h"

namespace acd {

class IACDKV : public IACDUnknown {
public:
    ~IACDKV() override = default;
    // The value of a named property; implementations decide the keys (rows
    // of the generated table models answer their column names).
    virtual ACDVariant valueForKey(const std::string& key) const = 0;
    // The name the user interface knows this object's class by, e.g. the
    // table name "Mail" for a mail row.
    virtual std::string className() const = 0;
    virtual void setAttachedValue(const ACDVariant& value) { attached_value_ = value; }
    virtual ACDVariant attachedValue() const { return attached_value_; }

private:
    ACDVariant attached_value_;
};

}  // namespace acd
