// The JSON value of the core: request and response bodies, preference and
// configuration files, serialised column values.
//
// A `Json` is immutable once built. Null, booleans and numbers are held in
// the value itself; strings, arrays and objects live in one reference-counted
// node that every copy shares, so copies are cheap and any number of threads
// may read, copy, compare and dump the same value at once. A changed array or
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

// The shared node of a string, array or object (defined in json11.cpp).
struct JsonNode;
// json11.cpp's access to the representation.
struct JsonInternals;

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

    // Null, booleans and numbers allocate nothing. A string, array or object
    // makes one allocation holding the reference count and the payload (an
    // object's members included), plus a string's or an array's own buffer
    // where it needs one.
    Json() noexcept : m_value{}, m_rep(Rep::Null) {}
    Json(std::nullptr_t) noexcept : Json() {}
    Json(double value) noexcept : m_rep(Rep::Double) { m_value.d = value; }
    Json(int value) noexcept : m_value{}, m_rep(Rep::Int) { m_value.i = value; }
    Json(long value) noexcept : m_rep(Rep::Long) { m_value.l = value; }
    Json(long long value) noexcept : m_rep(Rep::Long) { m_value.l = value; }
    Json(bool value) noexcept : m_value{}, m_rep(value ? Rep::True : Rep::False) {}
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

    Json(const Json& other) noexcept : m_value(other.m_value), m_rep(other.m_rep) {
        if (holds_node()) retain(m_value.node);
    }
    // Leaves `other` null.
    Json(Json&& other) noexcept : m_value(other.m_value), m_rep(other.m_rep) { other.m_rep = Rep::Null; }
    // Safe when `other` lives inside this value (v = v["member"]).
    Json& operator=(const Json& other) noexcept {
        Json copy(other);
        swap(copy);
        return *this;
    }
    Json& operator=(Json&& other) noexcept {
        Json taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~Json() {
        if (holds_node()) release(m_value.node, m_rep);
    }

    Type type() const {
        static constexpr Type kinds[] = {NUL, BOOL, BOOL, NUMBER, NUMBER, NUMBER, STRING, ARRAY, OBJECT};
        return kinds[static_cast<unsigned>(m_rep)];
    }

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
    // An object keeps its members in one sorted block; the map is built on
    // the first call and then kept, shared by every copy of the value.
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
    // member-wise. Both comparisons visit each pair of children at most once
    // and use no recursion, so they take time in proportion to the values'
    // size and work at any depth.
    bool operator==(const Json& other) const;
    // Kinds first (NUL < NUMBER < BOOL < STRING < ARRAY < OBJECT), then the
    // payloads; strings byte-wise, containers lexicographically. Two numbers
    // of which neither is less (NaN against anything) count as equivalent
    // here: the elements after them decide.
    bool operator<(const Json& other) const;

    // True when this is an OBJECT whose member under each key of the shape
    // has the given kind (a missing member reads as NUL). Otherwise sets err
    // and returns false; err is untouched on success.
    bool has_shape(const shape& types, std::string& err) const;

private:
    friend struct JsonInternals;

    // How the value is held: scalars in place, the other kinds in a node.
    enum class Rep : uint8_t { Null, False, True, Int, Long, Double, String, Array, Object };
    union Payload {
        JsonNode* node;
        int i;
        int64_t l;
        double d;
    };

    bool holds_node() const { return m_rep >= Rep::String; }
    void swap(Json& other) noexcept {
        std::swap(m_value, other.m_value);
        std::swap(m_rep, other.m_rep);
    }
    static void retain(JsonNode* node) noexcept;
    // Drops one reference; the last one frees the node, and the nodes below
    // it that no other value shares, without recursion.
    static void release(JsonNode* node, Rep rep) noexcept;

    Payload m_value;
    Rep m_rep;
};

// The process-wide shared constants, made on first use (thread-safe) and
// destroyed at process exit.
struct ZORVEL_EXPORT Statics {
    Statics();
    const std::string empty_string;
    const Json::array empty_vector;
    const Json::object empty_map;
};

ZORVEL_EXPORT const Statics& statics();

// The value that answers a missing member or an element past the end.
ZORVEL_EXPORT const Json& static_null();

}  // namespace json11
