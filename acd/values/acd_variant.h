// `acd::ACDVariant`: the value a list model holds, groups by, filters and
// sorts on. A small value type over an immutable, shared value object of one
// of five kinds (null, number, boolean, string, key-value object), with a
// total order across kinds: null < number < boolean < string < object.
//
// Value objects never change after construction, so variants may be copied
// and read on any thread. A single variant object is not synchronised: do not
// assign it on one thread while another reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace acd {

class ACDValue;
class IACDKV;

class ACDVariant {
public:
    // Kind codes; the three numeric classes all report Number.
    enum Type : int {
        Null = 0,
        Number = 1,
        Boolean = 2,
        String = 3,
        KVObject = 4,
    };

    // The shared null value.
    ACDVariant();
    // The shared true or false value; never allocates.
    ACDVariant(bool value);
    ACDVariant(int32_t value);
    // Every 64-bit integer spelling of the platform makes a 64-bit integer
    // holding the same 64 bits.
    ACDVariant(long value);
    ACDVariant(unsigned long value);
    ACDVariant(long long value);
    ACDVariant(unsigned long long value);
    ACDVariant(double value);
    // Copies the text; a null pointer makes the empty string.
    ACDVariant(const char* text);
    ACDVariant(const std::string& text);
    ACDVariant(std::string&& text);
    // A null pointer still makes a key-value variant (kind KVObject).
    ACDVariant(const std::shared_ptr<IACDKV>& object);
    ACDVariant(std::shared_ptr<IACDKV>&& object);

    static ACDVariant nullValue();

    Type type() const;
    double doubleValue() const;
    int32_t intValue() const;
    int64_t longLongValue() const;
    bool boolValue() const;
    const std::string& stringValue() const;
    const std::shared_ptr<IACDKV>& objectValue() const;

    // "self" gives this variant; any other key is answered by the value:
    // a key-value object asks its object (null when it holds none), every
    // other kind gives the integer 0.
    ACDVariant valueForKey(const std::string& key) const;

    bool operator==(const ACDVariant& other) const;
    bool operator!=(const ACDVariant& other) const { return !(*this == other); }
    // Strict order used by ordered containers of variants. Numbers of any
    // representation compare by value as doubles; a NaN is neither equal to
    // nor less than anything.
    bool operator<(const ACDVariant& other) const;
    // 0 when equal, -1 when less, 1 otherwise.
    int compare(const ACDVariant& other) const;

    // The value object itself; two variants share one when they are copies.
    const ACDValue* valueObject() const { return value_.get(); }

private:
    std::shared_ptr<const ACDValue> value_;
};

std::ostream& operator<<(std::ostream& out, const ACDVariant& value);

}  // namespace acd
