/*
 * Implements the variant as a thin handle that forwards each question to one immutable value
 * object, which answers by its own kind. Construction either picks one of three process-wide
 * objects (null, true, false) or allocates a new one. The comparison operators settle the kind
 * first and only then ask the value objects, whose own comparisons read the other side through the
 * virtual accessors and rely on that check. The shared block also supplies the empty string and
 * empty object pointer that mismatched accessors return by reference.
 */
#include "acd/values/acd_variant.h"

#include <cmath>
#include <limits>

#include "acd/values/acd_value.h"
#include "acd/values/iacd_kv.h"

namespace acd {

namespace {

// The constructors for the 64-bit spellings all store an int64_t, so a platform where either type
// has another width stops compiling here.
static_assert(sizeof(long) == 8 && sizeof(long long) == 8, "64-bit integer spellings");

// The process-wide values, built together once and never destroyed, so a
// static torn down at exit may still hold or make them. Null and the two
// booleans are handed out as pointers without an owner: every default-made
// or copied variant of them then costs no reference counting, which matters
// because every stored row default-makes several variants.
struct SharedValues {
    // Declared ahead of the pointers below because members are built in order and those pointers
    // refer to these objects. A copy of the struct would still point into the original.
    ACDNull null_object;
    ACDBoolean true_object{true};
    ACDBoolean false_object{false};
    std::shared_ptr<const ACDValue> null_value = unowned(&null_object);
    std::shared_ptr<const ACDValue> true_value = unowned(&true_object);
    std::shared_ptr<const ACDValue> false_value = unowned(&false_object);
    std::string empty_string;
    std::shared_ptr<IACDKV> empty_object;

    static std::shared_ptr<const ACDValue> unowned(const ACDValue* value) {
        // The aliasing constructor with an empty owner gives a pointer that is non-null yet has no
        // control block, so nothing is ever deleted through it.
        return std::shared_ptr<const ACDValue>(std::shared_ptr<const ACDValue>(), value);
    }
};

// Building the block must not default-make a variant or make a boolean one: that would re-enter
// this initialisation while it is still running.
const SharedValues& shared() {
    // Function-local static: thread-safe one-time construction.
    static const SharedValues* const values = new SharedValues;
    return *values;
}

template <typename Target>
Target truncateToward0(double value) {
    // Must come first: a NaN fails both range tests below, and casting it to an integer is
    // undefined.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<Target>::min())) return std::numeric_limits<Target>::min();
    // The double next to the maximum may round up past it: compare against
    // the exact power of two above the range.
    if (value >= std::ldexp(1.0, std::numeric_limits<Target>::digits)) return std::numeric_limits<Target>::max();
    // Only in-range values get here. For int32_t the upper bound is 2147483648.0, so 2147483647.5
    // passes and truncates to 2147483647.
    return static_cast<Target>(value);
}

}  // namespace

// --- value objects ---------------------------------------------------------

const std::string& ACDValue::stringValue() const { return shared().empty_string; }
const std::shared_ptr<IACDKV>& ACDValue::objectValue() const { return shared().empty_object; }
// The fallback is a Number, not Null, so a caller that tests for Null, as SQLMaker does with
// anchor values, treats it as a real 0.
ACDVariant ACDValue::valueForKey(const std::string&) const { return ACDVariant(int32_t{0}); }

void ACDNull::print(std::ostream& out) const { out << "(null)"; }
bool ACDNull::equals(const ACDValue&) const { return true; }
bool ACDNull::less(const ACDValue&) const { return false; }

// Gives 1 or 0 unless the stream has boolalpha set.
void ACDBoolean::print(std::ostream& out) const { out << value_; }
bool ACDBoolean::equals(const ACDValue& other) const { return value_ == other.boolValue(); }
bool ACDBoolean::less(const ACDValue& other) const { return !value_ && other.boolValue(); }

void ACDInt::print(std::ostream& out) const { out << value_; }
// The other side may be any of the three numeric classes, so it is read through doubleValue()
// rather than cast. Integers that round to the same double are equal: 9007199254740992 and
// 9007199254740993 are, as longs.
bool ACDInt::equals(const ACDValue& other) const { return doubleValue() == other.doubleValue(); }
bool ACDInt::less(const ACDValue& other) const { return doubleValue() < other.doubleValue(); }

void ACDLong::print(std::ostream& out) const { out << value_; }
bool ACDLong::equals(const ACDValue& other) const { return doubleValue() == other.doubleValue(); }
bool ACDLong::less(const ACDValue& other) const { return doubleValue() < other.doubleValue(); }

void ACDDouble::print(std::ostream& out) const { out << value_; }
bool ACDDouble::equals(const ACDValue& other) const { return value_ == other.doubleValue(); }
bool ACDDouble::less(const ACDValue& other) const { return value_ < other.doubleValue(); }
int32_t ACDDouble::intValue() const { return truncateToward0<int32_t>(value_); }
int64_t ACDDouble::longLongValue() const { return truncateToward0<int64_t>(value_); }

void ACDString::print(std::ostream& out) const { out << value_; }
bool ACDString::equals(const ACDValue& other) const { return value_ == other.stringValue(); }
bool ACDString::less(const ACDValue& other) const {
    // std::string compares through char_traits<char>, which orders as
    // unsigned char: "\xff" sorts after "a".
    return value_.compare(other.stringValue()) < 0;
}

void ACDKVObject::print(std::ostream& out) const { out << "(object)"; }
bool ACDKVObject::equals(const ACDValue& other) const { return value_.get() == other.objectValue().get(); }
bool ACDKVObject::less(const ACDValue& other) const {
    // std::less guarantees a total order even for unrelated pointers, which the built-in < does
    // not.
    return std::less<const IACDKV*>()(value_.get(), other.objectValue().get());
}
ACDVariant ACDKVObject::valueForKey(const std::string& key) const {
    // Without an object the answer is Null, unlike the integer 0 of the other kinds.
    if (!value_) return ACDVariant();
    return value_->valueForKey(key);
}

// --- the variant -------------------------------------------------------------

ACDVariant::ACDVariant() : value_(shared().null_value) {}
ACDVariant::ACDVariant(bool value) : value_(value ? shared().true_value : shared().false_value) {}
ACDVariant::ACDVariant(int32_t value) : value_(std::make_shared<const ACDInt>(value)) {}
ACDVariant::ACDVariant(long value) : value_(std::make_shared<const ACDLong>(static_cast<int64_t>(value))) {}
// Values above the signed maximum come out negative: 18446744073709551615 reads back as -1.
ACDVariant::ACDVariant(unsigned long value)
    : value_(std::make_shared<const ACDLong>(static_cast<int64_t>(value))) {}
ACDVariant::ACDVariant(long long value) : value_(std::make_shared<const ACDLong>(static_cast<int64_t>(value))) {}
ACDVariant::ACDVariant(unsigned long long value)
    : value_(std::make_shared<const ACDLong>(static_cast<int64_t>(value))) {}
ACDVariant::ACDVariant(double value) : value_(std::make_shared<const ACDDouble>(value)) {}
// Constructing std::string from a null pointer is undefined, hence the test.
ACDVariant::ACDVariant(const char* text)
    : value_(std::make_shared<const ACDString>(text ? std::string(text) : std::string())) {}
ACDVariant::ACDVariant(const std::string& text) : value_(std::make_shared<const ACDString>(text)) {}
ACDVariant::ACDVariant(std::string&& text) : value_(std::make_shared<const ACDString>(std::move(text))) {}
ACDVariant::ACDVariant(const std::shared_ptr<IACDKV>& object) : value_(std::make_shared<const ACDKVObject>(object)) {}
ACDVariant::ACDVariant(std::shared_ptr<IACDKV>&& object)
    : value_(std::make_shared<const ACDKVObject>(std::move(object))) {}

ACDVariant ACDVariant::nullValue() { return ACDVariant(); }

// This and the accessors below dereference value_ unchecked. Every constructor fills it, but a
// moved-from variant holds nothing and must be assigned before use.
ACDVariant::Type ACDVariant::type() const { return value_->type(); }
double ACDVariant::doubleValue() const { return value_->doubleValue(); }
int32_t ACDVariant::intValue() const { return value_->intValue(); }
int64_t ACDVariant::longLongValue() const { return value_->longLongValue(); }
bool ACDVariant::boolValue() const { return value_->boolValue(); }
// The reference may point into the value object, so it lasts only while some variant still shares
// that object; reassigning the last one ends it.
const std::string& ACDVariant::stringValue() const { return value_->stringValue(); }
const std::shared_ptr<IACDKV>& ACDVariant::objectValue() const { return value_->objectValue(); }

ACDVariant ACDVariant::valueForKey(const std::string& key) const {
    // Tested before the value is asked, so an object's own "self" property cannot be reached
    // through a variant.
    if (key == "self") return *this;
    return value_->valueForKey(key);
}

bool ACDVariant::operator==(const ACDVariant& other) const {
    if (value_ == other.value_) {
        // The same object: equal unless it is a NaN.
        return value_->equals(*other.value_);
    }
    // Without this test a false boolean would equal the number 0, whose boolValue() falls back to
    // false.
    if (value_->type() != other.value_->type()) return false;
    return value_->equals(*other.value_);
}

bool ACDVariant::operator<(const ACDVariant& other) const {
    const Type mine = value_->type();
    const Type theirs = other.value_->type();
    // The enum's numeric codes are the order across kinds: the number 5 sorts before false because
    // 1 < 2. Renumbering the codes would reorder sorted lists.
    if (mine != theirs) return mine < theirs;
    return value_->less(*other.value_);
}

int ACDVariant::compare(const ACDVariant& other) const {
    // With a NaN on either side both tests fail for two numbers, so the result is 1 whichever way
    // round they are compared.
    if (*this == other) return 0;
    if (*this < other) return -1;
    return 1;
}

std::ostream& operator<<(std::ostream& out, const ACDVariant& value) {
    value.valueObject()->print(out);
    return out;
}

}  // namespace acd
