// The JSON value of the core: request and response bodies, preference and
// configuration files, serialised column values.
//
// A `Json` is immutable once built and holds one shared pointer to its
// representation, so copies are cheap and share it; any number of threads may
// read, copy, compare and dump the same value at once. A changed array or
// object is made by copying `array_items()` / `object_items()`, editing the
// copy and building a new value.
//
// Numbers have three representations: a 32-bit integer, a 64-bit integer or a
// double. The parser picks one by the length of the literal (a minus sign
// counts): up to 9 characters a 32-bit integer, 10 to 18 a 64-bit integer,
// longer ones and every literal with a fraction or an exponent a double. So
// every integer literal of up to 18 characters survives parse and dump
// unchanged. Comparisons of numbers go through their double value.
//
// Bad input never throws: `parse` returns the null value and sets the error
// text. Only running out of memory raises std::bad_alloc.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/export.h"

namespace json11 {

class JsonValue;
class JsonArray;
class JsonObject;
struct JsonWriter;

class ZORVEL_EXPORT Json final {
public:
    // The numbers order the kinds against each other (see operator<).
    enum Type {
        NUL = 0,
        NUMBER = 1,
        BOOL = 2,
        STRING = 3,
        ARRAY = 4,
        OBJECT = 5,
    };

    // Elements in document order.
    typedef std::vector<Json> array;
    // Members ordered by byte-wise (unsigned) comparison of the keys.
    typedef std::map<std::string, Json> object;
    // (key, kind) pairs for has_shape.
    typedef std::initializer_list<std::pair<std::string, Type>> shape;

    // Null, true and false share process-wide values and allocate nothing;
    // every other constructor makes one allocation holding both the
    // reference count and the payload.
    Json();
    Json(std::nullptr_t);
    Json(double value);
    Json(int value);
    Json(long value);
    Json(long long value);
    Json(bool value);
    Json(const std::string& value);
    Json(std::string&& value);
    // A null pointer gives the empty string.
    Json(const char* value);
    Json(const array& values);
    Json(array&& values);
    Json(const object& values);
    Json(object&& values);

    // Any sequence container whose elements convert to Json (a set of
    // strings, a vector of ints, ...) becomes an ARRAY in iteration order.
    // Text-like types are excluded so that they never turn into arrays of
    // character codes.
    template <class V>
        requires(!std::is_constructible_v<std::string, const V&> && requires(const V& v) {
            std::begin(v);
            std::end(v);
            typename V::value_type;
        } && std::is_constructible_v<Json, const typename V::value_type&>)
    Json(const V& values) : Json(array(std::begin(values), std::end(values))) {}

    // Would otherwise pick the bool constructor for any pointer.
    Json(const void*) = delete;

    Type type() const;

    bool is_null() const { return type() == NUL; }
    bool is_number() const { return type() == NUMBER; }
    bool is_bool() const { return type() == BOOL; }
    bool is_string() const { return type() == STRING; }
    bool is_array() const { return type() == ARRAY; }
    bool is_object() const { return type() == OBJECT; }

    // A number as a double (integers beyond 2^53 take the nearest double);
    // 0.0 for every other kind.
    double number_value() const;
    // A 64-bit integer gives its low 32 bits; a double is truncated toward
    // zero, saturating at the type's limits, and NaN gives 0; 0 for every
    // other kind.
    int int_value() const;
    // As int_value, for 64 bits.
    int64_t longLong_value() const;
    // false unless this is the value true (a number is never true).
    bool bool_value() const;
    // The returned references point into this value, or into process-wide
    // constants for other kinds; they live as long as this value does.
    const std::string& string_value() const;
    const array& array_items() const;
    const object& object_items() const;
    // Element i of an ARRAY; the shared null value past the end or for any
    // other kind.
    const Json& operator[](size_t i) const;
    // The member under key of an OBJECT; the shared null value when the key
    // is missing or for any other kind.
    const Json& operator[](const std::string& key) const;

    // Appends the text of this value: ", " between elements and members,
    // ": " after keys, no other whitespace.
    void dump(std::string& out) const;
    std::string dump() const {
        std::string out;
        dump(out);
        return out;
    }

    // Exactly one value, optionally surrounded by whitespace. On failure
    // returns null and sets err to the message of the first failure; on
    // success err is left as the caller passed it.
    static Json parse(const std::string& in, std::string& err);
    // A sequence of values separated only by optional whitespace. A failed
    // value is appended as null and ends the sequence, with err set.
    static std::vector<Json> parse_multi(const std::string& in, std::string& err);

    // Different kinds are never equal; numbers compare their double values
    // (so 1 == 1.0, and NaN equals nothing); containers compare element- and
    // member-wise.
    bool operator==(const Json& other) const;
    // Kinds first (NUL < NUMBER < BOOL < STRING < ARRAY < OBJECT), then the
    // payloads; strings byte-wise, containers lexicographically.
    bool operator<(const Json& other) const;

    // True when this is an OBJECT whose member under each key of the shape
    // has the given kind (a missing member reads as NUL). Otherwise sets err
    // and returns false; err is untouched on success.
    bool has_shape(const shape& types, std::string& err) const;

private:
    friend class JsonArray;
    friend class JsonObject;
    friend struct JsonWriter;

    std::shared_ptr<JsonValue> m_ptr;
};

// The process-wide shared constants, made on first use (thread-safe) and
// destroyed at process exit.
struct ZORVEL_EXPORT Statics {
    Statics();
    const std::shared_ptr<JsonValue> null;
    const std::shared_ptr<JsonValue> t;
    const std::shared_ptr<JsonValue> f;
    const std::string empty_string;
    const Json::array empty_vector;
    const Json::object empty_map;
};

ZORVEL_EXPORT const Statics& statics();

// The value that answers a missing member or an element past the end.
ZORVEL_EXPORT const Json& static_null();

}  // namespace json11
