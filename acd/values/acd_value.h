// The immutable value objects behind `acd::ACDVariant`. Each class answers
// only the accessors that fit its kind; the base answers 0, false, the empty
// string and the null object for the rest. No accessor converts between
// kinds: a string is never parsed and a boolean has no numeric value.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "acd/values/acd_variant.h"

namespace acd {

class ACDValue {
public:
    virtual void print(std::ostream& out) const = 0;
    virtual ACDVariant::Type type() const = 0;
    // Only called with a value of the same kind code.
    virtual bool equals(const ACDValue& other) const = 0;
    virtual bool less(const ACDValue& other) const = 0;
    virtual double doubleValue() const { return 0.0; }
    virtual int32_t intValue() const { return 0; }
    virtual int64_t longLongValue() const { return 0; }
    virtual bool boolValue() const { return false; }
    virtual const std::string& stringValue() const;
    virtual const std::shared_ptr<IACDKV>& objectValue() const;
    virtual ACDVariant valueForKey(const std::string& key) const;
    virtual ~ACDValue() = default;
};

template <ACDVariant::Type Kind, typename Held>
class Value : public ACDValue {
public:
    explicit Value(Held value) : value_(std::move(value)) {}
    ACDVariant::Type type() const override { return Kind; }
    const Held& value() const { return value_; }

protected:
    const Held value_;
};

class ACDNull final : public Value<ACDVariant::Null, std::nullptr_t> {
public:
    ACDNull() : Value(nullptr) {}
    void print(std::ostream& out) const override;
    bool equals(const ACDValue& other) const override;
    bool less(const ACDValue& other) const override;
};

class ACDBoolean final : public Value<ACDVariant::Boolean, bool> {
public:
    using Value::Value;
    void print(std::ostream& out) const override;
    bool equals(const ACDValue& other) const override;
    bool less(const ACDValue& other) const override;
    bool boolValue() const override { return value_; }
};

class ACDInt final : public Value<ACDVariant::Number, int32_t> {
public:
    using Value::Value;
    void print(std::ostream& out) const override;
    bool equals(const ACDValue& other) const override;
    bool less(const ACDValue& other) const override;
    double doubleValue() const override { return static_cast<double>(value_); }
    int32_t intValue() const override { return value_; }
    int64_t longLongValue() const override { return value_; }
};

class ACDLong final : public Value<ACDVariant::Number, int64_t> {
public:
    using Value::Value;
    void print(std::ostream& out) const override;
    bool equals(const ACDValue& other) const override;
    bool less(const ACDValue& other) const override;
    double doubleValue() const override { return static_cast<double>(value_); }
    // The low 32 bits.
    int32_t intValue() const override { return static_cast<int32_t>(static_cast<uint32_t>(value_)); }
    int64_t longLongValue() const override { return value_; }
};

class ACDDouble final : public Value<ACDVariant::Number, double> {
public:
    using Value::Value;
    void print(std::ostream& out) const override;
    bool equals(const ACDValue& other) const override;
    bool less(const ACDValue& other) const override;
    double doubleValue() const override { return value_; }
    // Truncated toward zero; a NaN gives 0 and values beyond the target range
    // saturate at its ends.
    int32_t intValue() const override;
    int64_t longLongValue() const override;
};

class ACDString final : public Value<ACDVariant::String, std::string> {
public:
    using Value::Value;
    void print(std::ostream& out) const override;
    bool equals(const ACDValue& other) const override;
    // Byte-wise on unsigned bytes; a proper prefix is less.
    bool less(const ACDValue& other) const override;
    const std::string& stringValue() const override { return value_; }
};

class ACDKVObject final : public Value<ACDVariant::KVObject, std::shared_ptr<IACDKV>> {
public:
    using Value::Value;
    void print(std::ostream& out) const override;
    // Identity: the same object pointer, ordered by address.
    bool equals(const ACDValue& other) const override;
    bool less(const ACDValue& other) const override;
    const std::shared_ptr<IACDKV>& objectValue() const override { return value_; }
    ACDVariant valueForKey(const std::string& key) const override;
};

}  // namespace acd
