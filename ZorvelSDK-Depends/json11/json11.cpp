#include "ZorvelSDK-Depends/json11/json11.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace json11 {

// The payload of the null value.
struct NullStruct {
    bool operator==(NullStruct) const { return true; }
    bool operator<(NullStruct) const { return false; }
};

namespace {

// Nesting deeper than this is rejected by the parser, which keeps its
// recursion (one frame per level) far from the end of any thread's stack.
constexpr int kMaxDepth = 200;

// ---- Serialisation of the payloads -----------------------------------------
//
// std::to_chars is used rather than snprintf because it produces the text
// printf gives in the "C" locale whatever locale the application has set: a
// process that set, say, a German LC_NUMERIC must still write 0.5, not 0,5.

void dump(NullStruct, std::string& out) { out += "null"; }

void dump(bool value, std::string& out) { out += value ? "true" : "false"; }

void dump(int value, std::string& out) {
    char buf[16];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void dump(int64_t value, std::string& out) {
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// "%.17g": 0.1 -> 0.10000000000000001, 100.0 -> 100, 1e21 -> 1e+21, -0.0 ->
// -0, and inf / nan as letters, which the parser rejects.
void dump(double value, std::string& out) {
    char buf[40];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    out.append(buf, result.ptr);
}

void dump(const std::string& value, std::string& out) {
    out += '"';
    const size_t n = value.size();
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ch = static_cast<unsigned char>(value[i]);
        const char* replacement = nullptr;
        size_t width = 1;
        char buf[8];
        switch (ch) {
        case '"': replacement = "\\\""; break;
        case '\\': replacement = "\\\\"; break;
        case '\b': replacement = "\\b"; break;
        case '\f': replacement = "\\f"; break;
        case '\n': replacement = "\\n"; break;
        case '\r': replacement = "\\r"; break;
        case '\t': replacement = "\\t"; break;
        default:
            if (ch < 0x20) {
                std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                replacement = buf;
            } else if (ch == 0xE2 && i + 2 < n && static_cast<unsigned char>(value[i + 1]) == 0x80) {
                // U+2028 and U+2029 are valid in JSON but end a line in
                // JavaScript, so they are never written raw.
                const unsigned char last = static_cast<unsigned char>(value[i + 2]);
                if (last == 0xA8) replacement = "\\u2028";
                if (last == 0xA9) replacement = "\\u2029";
                if (replacement) width = 3;
            }
            break;
        }
        if (!replacement) continue;
        out.append(value, run, i - run);
        out += replacement;
        i += width - 1;
        run = i + 1;
    }
    out.append(value, run, n - run);
    out += '"';
}

// Text-to-integer conversions of the exact number grammar the parser has
// already checked; they cannot fail.
template <class I>
I integer_of(const char* first, const char* last) {
    I value = 0;
    std::from_chars(first, last, value);
    return value;
}

// What atof gives for a checked JSON number, independent of the locale: the
// nearest double, infinity on overflow and zero on underflow.
double double_of(const char* first, const char* last) {
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc::result_out_of_range) return value;

    // Out of range is overflow when the first significant digit stands at
    // 10^0 or above, else underflow; the two limits are far from 1.
    const bool negative = *first == '-';
    const char* p = negative ? first + 1 : first;
    long long magnitude = -1;  // decimal exponent of the first significant digit
    bool found = false;
    long long int_digits = 0;
    while (p < last && *p >= '0' && *p <= '9') {
        if (!found && *p != '0') {
            found = true;
            int_digits = 0;
        }
        if (found) ++int_digits;
        ++p;
    }
    if (found) magnitude = int_digits - 1;
    if (p < last && *p == '.') {
        ++p;
        long long position = 0;
        while (p < last && *p >= '0' && *p <= '9') {
            --position;
            if (!found && *p != '0') {
                found = true;
                magnitude = position;
            }
            ++p;
        }
    }
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool exp_negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        long long exponent = 0;
        for (; p < last && *p >= '0' && *p <= '9'; ++p) {
            if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
        }
        magnitude += exp_negative ? -exponent : exponent;
    }
    const double result_value = magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result_value : result_value;
}

// Truncation toward zero that stays defined for NaN and for values outside
// the integer type: NaN gives 0, the others saturate.
template <class I>
I truncate_double(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<I>::min());  // -2^(bits-1), exact
    if (value <= lowest) return std::numeric_limits<I>::min();
    if (value >= -lowest) return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

}  // namespace

// ---- Representations ---------------------------------------------------------

class JsonValue {
public:
    virtual Json::Type type() const = 0;
    virtual bool equals(const JsonValue* other) const = 0;
    virtual bool less(const JsonValue* other) const = 0;
    virtual void dump(std::string& out) const = 0;
    virtual double number_value() const { return 0; }
    virtual int int_value() const { return 0; }
    virtual int64_t longLong_value() const { return 0; }
    virtual bool bool_value() const { return false; }
    virtual const std::string& string_value() const { return statics().empty_string; }
    virtual const Json::array& array_items() const { return statics().empty_vector; }
    virtual const Json& operator[](size_t) const { return static_null(); }
    virtual const Json::object& object_items() const { return statics().empty_map; }
    virtual const Json& operator[](const std::string&) const { return static_null(); }
    virtual ~JsonValue() = default;
};

// Writes arrays and objects without recursion, so that a value nested
// arbitrarily deep (possible when built in code) cannot overflow the stack.
// Scalars are written by their own dump.
struct JsonWriter {
    struct Frame {
        const Json::array* elements;  // null for an object
        const Json::object* members;  // null for an array
        size_t index;                 // elements: the next one
        Json::object::const_iterator member;  // members: the next one
    };

    static void write(const Json::array* elements, const Json::object* members, std::string& out) {
        std::vector<Frame> stack;
        auto open = [&](const Json::array* e, const Json::object* m) {
            if (e) {
                out += '[';
                stack.push_back({e, nullptr, 0, {}});
            } else {
                out += '{';
                stack.push_back({nullptr, m, 0, m->begin()});
            }
        };
        open(elements, members);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const JsonValue* child;
            if (frame.elements) {
                if (frame.index == frame.elements->size()) {
                    out += ']';
                    stack.pop_back();
                    continue;
                }
                if (frame.index != 0) out += ", ";
                child = (*frame.elements)[frame.index++].m_ptr.get();
            } else {
                if (frame.member == frame.members->end()) {
                    out += '}';
                    stack.pop_back();
                    continue;
                }
                if (frame.member != frame.members->begin()) out += ", ";
                dump(frame.member->first, out);
                out += ": ";
                child = frame.member->second.m_ptr.get();
                ++frame.member;
            }
            // `frame` may dangle from here on: open() grows the stack.
            switch (child->type()) {
            case Json::ARRAY: open(&child->array_items(), nullptr); break;
            case Json::OBJECT: open(nullptr, &child->object_items()); break;
            default: child->dump(out); break;
            }
        }
    }
};

namespace {
void dump(const Json::array& elements, std::string& out) { JsonWriter::write(&elements, nullptr, out); }
void dump(const Json::object& members, std::string& out) { JsonWriter::write(nullptr, &members, out); }
}  // namespace

// One representation per kind, except numbers; `equals` and `less` are only
// called with a value of the same kind, so for the single-class kinds the
// other value has the same class.
template <Json::Type tag, typename T>
class Value : public JsonValue {
public:
    explicit Value(const T& value) : m_value(value) {}
    explicit Value(T&& value) : m_value(std::move(value)) {}

    Json::Type type() const override { return tag; }
    bool equals(const JsonValue* other) const override {
        return m_value == static_cast<const Value<tag, T>*>(other)->m_value;
    }
    bool less(const JsonValue* other) const override {
        return m_value < static_cast<const Value<tag, T>*>(other)->m_value;
    }
    void dump(std::string& out) const override { json11::dump(m_value, out); }

protected:
    // Never changed after construction (containers give their children up
    // only while being destroyed).
    T m_value;
};

class JsonNull final : public Value<Json::NUL, NullStruct> {
public:
    JsonNull() : Value(NullStruct{}) {}
};

class JsonBoolean final : public Value<Json::BOOL, bool> {
public:
    explicit JsonBoolean(bool value) : Value(value) {}
    bool bool_value() const override { return m_value; }
};

// The three number classes compare through the double value, so 1, 1L and
// 1.0 are equal whatever their representation.
class JsonDouble final : public Value<Json::NUMBER, double> {
public:
    explicit JsonDouble(double value) : Value(value) {}
    double number_value() const override { return m_value; }
    int int_value() const override { return truncate_double<int>(m_value); }
    int64_t longLong_value() const override { return truncate_double<int64_t>(m_value); }
    bool equals(const JsonValue* other) const override { return m_value == other->number_value(); }
    bool less(const JsonValue* other) const override { return m_value < other->number_value(); }
};

class JsonInt final : public Value<Json::NUMBER, int> {
public:
    explicit JsonInt(int value) : Value(value) {}
    double number_value() const override { return m_value; }
    int int_value() const override { return m_value; }
    int64_t longLong_value() const override { return m_value; }
    bool equals(const JsonValue* other) const override { return m_value == other->number_value(); }
    bool less(const JsonValue* other) const override { return m_value < other->number_value(); }
};

class JsonLong final : public Value<Json::NUMBER, int64_t> {
public:
    explicit JsonLong(int64_t value) : Value(value) {}
    double number_value() const override { return static_cast<double>(m_value); }
    // The low 32 bits, read as a signed 32-bit integer.
    int int_value() const override { return static_cast<int32_t>(static_cast<uint32_t>(m_value)); }
    int64_t longLong_value() const override { return m_value; }
    bool equals(const JsonValue* other) const override { return static_cast<double>(m_value) == other->number_value(); }
    bool less(const JsonValue* other) const override { return static_cast<double>(m_value) < other->number_value(); }
};

class JsonString final : public Value<Json::STRING, std::string> {
public:
    explicit JsonString(const std::string& value) : Value(value) {}
    explicit JsonString(std::string&& value) : Value(std::move(value)) {}
    const std::string& string_value() const override { return m_value; }
};

namespace {

// Children of a container that is being destroyed and that would die with it
// are not released in place: in a value nested a million levels deep each
// destructor would run the next one and exhaust the stack. They are handed
// to the outermost container destructor running on this thread, which
// releases them one at a time.
thread_local std::vector<std::shared_ptr<JsonValue>>* t_pending_release = nullptr;

void defer_if_last_owner(std::shared_ptr<JsonValue>& child) {
    // A count of 1 means no other owner exists that could copy it meanwhile.
    if (!child || child.use_count() != 1) return;
    const Json::Type kind = child->type();
    if (kind != Json::ARRAY && kind != Json::OBJECT) return;
    try {
        t_pending_release->push_back(std::move(child));
    } catch (...) {
        // Out of memory: the child is released in place like any other.
    }
}

template <class ForEachChild>
void release_children(ForEachChild&& for_each_child) {
    std::vector<std::shared_ptr<JsonValue>> pending;
    const bool outermost = t_pending_release == nullptr;
    if (outermost) t_pending_release = &pending;
    for_each_child();
    if (!outermost) return;
    while (!pending.empty()) {
        std::shared_ptr<JsonValue> next = std::move(pending.back());
        pending.pop_back();
        next.reset();  // may append its own children to `pending`
    }
    t_pending_release = nullptr;
}

}  // namespace

class JsonArray final : public Value<Json::ARRAY, Json::array> {
public:
    explicit JsonArray(const Json::array& value) : Value(value) {}
    explicit JsonArray(Json::array&& value) : Value(std::move(value)) {}
    ~JsonArray() override {
        release_children([this] {
            for (Json& child : m_value) defer_if_last_owner(child.m_ptr);
        });
    }

    const Json::array& array_items() const override { return m_value; }
    const Json& operator[](size_t i) const override { return i < m_value.size() ? m_value[i] : static_null(); }
    bool equals(const JsonValue* other) const override;
    bool less(const JsonValue* other) const override;
};

class JsonObject final : public Value<Json::OBJECT, Json::object> {
public:
    explicit JsonObject(const Json::object& value) : Value(value) {}
    explicit JsonObject(Json::object&& value) : Value(std::move(value)) {}
    ~JsonObject() override {
        release_children([this] {
            for (auto& member : m_value) defer_if_last_owner(member.second.m_ptr);
        });
    }

    const Json::object& object_items() const override { return m_value; }
    const Json& operator[](const std::string& key) const override {
        const auto it = m_value.find(key);
        return it == m_value.end() ? static_null() : it->second;
    }
    bool equals(const JsonValue* other) const override;
    bool less(const JsonValue* other) const override;
};

bool JsonArray::equals(const JsonValue* other) const {
    const Json::array& theirs = other->array_items();
    if (m_value.size() != theirs.size()) return false;
    for (size_t i = 0; i < m_value.size(); ++i) {
        if (!(m_value[i] == theirs[i])) return false;
    }
    return true;
}

bool JsonArray::less(const JsonValue* other) const {
    const Json::array& theirs = other->array_items();
    const size_t common = std::min(m_value.size(), theirs.size());
    for (size_t i = 0; i < common; ++i) {
        if (m_value[i] < theirs[i]) return true;
        if (theirs[i] < m_value[i]) return false;
    }
    return m_value.size() < theirs.size();
}

bool JsonObject::equals(const JsonValue* other) const {
    const Json::object& theirs = other->object_items();
    if (m_value.size() != theirs.size()) return false;
    for (auto a = m_value.begin(), b = theirs.begin(); a != m_value.end(); ++a, ++b) {
        if (a->first != b->first || !(a->second == b->second)) return false;
    }
    return true;
}

bool JsonObject::less(const JsonValue* other) const {
    const Json::object& theirs = other->object_items();
    auto a = m_value.begin();
    auto b = theirs.begin();
    for (; a != m_value.end() && b != theirs.end(); ++a, ++b) {
        if (a->first < b->first) return true;
        if (b->first < a->first) return false;
        if (a->second < b->second) return true;
        if (b->second < a->second) return false;
    }
    return a == m_value.end() && b != theirs.end();
}

// ---- Statics -------------------------------------------------------------------

Statics::Statics()
    : null(std::make_shared<JsonNull>()),
      t(std::make_shared<JsonBoolean>(true)),
      f(std::make_shared<JsonBoolean>(false)) {}

const Statics& statics() {
    static const Statics s;
    return s;
}

const Json& static_null() {
    static const Json json_null;
    return json_null;
}

// ---- Json ----------------------------------------------------------------------

Json::Json() : m_ptr(statics().null) {}
Json::Json(std::nullptr_t) : m_ptr(statics().null) {}
Json::Json(double value) : m_ptr(std::make_shared<JsonDouble>(value)) {}
Json::Json(int value) : m_ptr(std::make_shared<JsonInt>(value)) {}
Json::Json(long value) : m_ptr(std::make_shared<JsonLong>(value)) {}
Json::Json(long long value) : m_ptr(std::make_shared<JsonLong>(value)) {}
Json::Json(bool value) : m_ptr(value ? statics().t : statics().f) {}
Json::Json(const std::string& value) : m_ptr(std::make_shared<JsonString>(value)) {}
Json::Json(std::string&& value) : m_ptr(std::make_shared<JsonString>(std::move(value))) {}
Json::Json(const char* value) : m_ptr(std::make_shared<JsonString>(value ? std::string(value) : std::string())) {}
Json::Json(const array& values) : m_ptr(std::make_shared<JsonArray>(values)) {}
Json::Json(array&& values) : m_ptr(std::make_shared<JsonArray>(std::move(values))) {}
Json::Json(const object& values) : m_ptr(std::make_shared<JsonObject>(values)) {}
Json::Json(object&& values) : m_ptr(std::make_shared<JsonObject>(std::move(values))) {}

Json::Type Json::type() const { return m_ptr->type(); }
double Json::number_value() const { return m_ptr->number_value(); }
int Json::int_value() const { return m_ptr->int_value(); }
int64_t Json::longLong_value() const { return m_ptr->longLong_value(); }
bool Json::bool_value() const { return m_ptr->bool_value(); }
const std::string& Json::string_value() const { return m_ptr->string_value(); }
const Json::array& Json::array_items() const { return m_ptr->array_items(); }
const Json::object& Json::object_items() const { return m_ptr->object_items(); }
const Json& Json::operator[](size_t i) const { return (*m_ptr)[i]; }
const Json& Json::operator[](const std::string& key) const { return (*m_ptr)[key]; }

void Json::dump(std::string& out) const { m_ptr->dump(out); }

bool Json::operator==(const Json& other) const {
    // No shortcut for a shared representation: NaN must not equal itself.
    if (m_ptr->type() != other.m_ptr->type()) return false;
    return m_ptr->equals(other.m_ptr.get());
}

bool Json::operator<(const Json& other) const {
    if (m_ptr->type() != other.m_ptr->type()) return m_ptr->type() < other.m_ptr->type();
    return m_ptr->less(other.m_ptr.get());
}

bool Json::has_shape(const shape& types, std::string& err) const {
    if (!is_object()) {
        err = "expected JSON object, got " + dump();
        return false;
    }
    for (const auto& item : types) {
        if ((*this)[item.first].type() != item.second) {
            err = "bad type for " + item.first + " in " + dump();
            return false;
        }
    }
    return true;
}

// ---- Parsing -----------------------------------------------------------------------

namespace {

// The rendering of an offending byte in messages: 'x' (120), or (10) for a
// byte outside 0x20..0x7F, taken as a signed 8-bit value.
std::string esc(char c) {
    char buf[16];
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u <= 0x7f) {
        std::snprintf(buf, sizeof buf, "'%c' (%d)", c, static_cast<int>(u));
    } else {
        std::snprintf(buf, sizeof buf, "(%d)", static_cast<int>(static_cast<signed char>(c)));
    }
    return buf;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// A code point as UTF-8, unchecked (a lone surrogate gets its three-byte
// form); a negative value writes nothing.
void encode_utf8(long pt, std::string& out) {
    if (pt < 0) return;
    if (pt < 0x80) {
        out += static_cast<char>(pt);
    } else if (pt < 0x800) {
        out += static_cast<char>((pt >> 6) | 0xC0);
        out += static_cast<char>((pt & 0x3F) | 0x80);
    } else if (pt < 0x10000) {
        out += static_cast<char>((pt >> 12) | 0xE0);
        out += static_cast<char>(((pt >> 6) & 0x3F) | 0x80);
        out += static_cast<char>((pt & 0x3F) | 0x80);
    } else {
        out += static_cast<char>((pt >> 18) | 0xF0);
        out += static_cast<char>(((pt >> 12) & 0x3F) | 0x80);
        out += static_cast<char>(((pt >> 6) & 0x3F) | 0x80);
        out += static_cast<char>((pt & 0x3F) | 0x80);
    }
}

}  // namespace

// The state of one parse. Only the first failure writes its message; every
// step checks `failed` after each sub-step and yields null, so a failed
// parse always ends in the null value.
struct JsonParser {
    const std::string& str;
    size_t i;
    std::string& err;
    bool failed;

    // The byte at the position, or 0 at the end of the input.
    char peek() const { return i < str.size() ? str[i] : '\0'; }

    Json fail(std::string&& msg) {
        if (!failed) err = std::move(msg);
        failed = true;
        return Json();
    }

    void consume_whitespace() {
        while (i < str.size()) {
            const char c = str[i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++i;
        }
    }

    // At the end of the input this fails and reads as the byte 0.
    char get_next_token() {
        consume_whitespace();
        if (i == str.size()) {
            fail("unexpected end of input");
            return '\0';
        }
        return str[i++];
    }

    // After the opening quotation mark. On failure the result is "".
    std::string parse_string() {
        std::string out;
        long pending = -1;  // last escaped unit, not yet written
        const size_t n = str.size();
        while (true) {
            // Copy a run of plain bytes at once.
            size_t run = i;
            while (run < n) {
                const unsigned char c = static_cast<unsigned char>(str[run]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++run;
            }
            if (run != i) {
                encode_utf8(pending, out);
                pending = -1;
                out.append(str, i, run - i);
                i = run;
            }
            if (i == n) {
                fail("unexpected end of input in string");
                return "";
            }
            char ch = str[i++];
            if (ch == '"') {
                encode_utf8(pending, out);
                return out;
            }
            if (static_cast<unsigned char>(ch) < 0x20) {
                fail("unescaped " + esc(ch) + " in string");
                return "";
            }
            // A backslash.
            if (i == n) {
                fail("unexpected end of input in string");
                return "";
            }
            ch = str[i++];
            if (ch == 'u') {
                const std::string digits = str.substr(i, 4);
                bool ok = digits.size() == 4;
                long unit = 0;
                for (size_t k = 0; ok && k < 4; ++k) {
                    ok = is_hex(digits[k]);
                    if (ok) unit = unit * 16 + hex_value(digits[k]);
                }
                if (!ok) {
                    fail("bad \\u escape: " + digits);
                    return "";
                }
                if (pending >= 0xD800 && pending <= 0xDBFF && unit >= 0xDC00 && unit <= 0xDFFF) {
                    encode_utf8((((pending - 0xD800) << 10) | (unit - 0xDC00)) + 0x10000, out);
                    pending = -1;
                } else {
                    encode_utf8(pending, out);
                    pending = unit;
                }
                i += 4;
                continue;
            }
            encode_utf8(pending, out);
            pending = -1;
            switch (ch) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '"':
            case '\\':
            case '/': out += ch; break;
            default:
                fail("invalid escape character " + esc(ch));
                return "";
            }
        }
    }

    // At the first byte of the number ("-" or a digit).
    Json parse_number() {
        const size_t start = i;
        if (peek() == '-') ++i;
        if (peek() == '0') {
            ++i;
            if (is_digit(peek())) return fail("leading 0s not permitted in numbers");
        } else if (peek() >= '1' && peek() <= '9') {
            ++i;
            while (is_digit(peek())) ++i;
        } else {
            return fail("invalid " + esc(peek()) + " in number");
        }

        const char* const first = str.data() + start;
        if (peek() != '.' && peek() != 'e' && peek() != 'E') {
            const size_t length = i - start;
            if (length <= 9) return Json(integer_of<int>(first, str.data() + i));
            if (length <= 18) return Json(integer_of<int64_t>(first, str.data() + i));
            return Json(double_of(first, str.data() + i));
        }
        if (peek() == '.') {
            ++i;
            if (!is_digit(peek())) return fail("at least one digit required in fractional part");
            while (is_digit(peek())) ++i;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++i;
            if (peek() == '+' || peek() == '-') ++i;
            if (!is_digit(peek())) return fail("at least one digit required in exponent");
            while (is_digit(peek())) ++i;
        }
        return Json(double_of(first, str.data() + i));
    }

    // At the token that starts the word.
    Json expect(const std::string& word, Json result) {
        --i;
        if (str.compare(i, word.size(), word) == 0) {
            i += word.size();
            return result;
        }
        return fail("parse error: expected " + word + ", got " + str.substr(i, word.size()));
    }

    Json parse_json(int depth) {
        if (depth > kMaxDepth) return fail("exceeded maximum nesting depth");
        const char ch = get_next_token();
        if (failed) return Json();
        if (ch == '-' || is_digit(ch)) {
            --i;
            return parse_number();
        }
        if (ch == 't') return expect("true", true);
        if (ch == 'f') return expect("false", false);
        if (ch == 'n') return expect("null", Json());
        if (ch == '"') {
            std::string text = parse_string();
            if (failed) return Json();
            return Json(std::move(text));
        }
        if (ch == '[') return parse_array(depth);
        if (ch == '{') return parse_object(depth);
        return fail("expected value, got " + esc(ch));
    }

    // After "[".
    Json parse_array(int depth) {
        Json::array data;
        char ch = get_next_token();
        if (failed) return Json();
        if (ch == ']') return Json(std::move(data));
        while (true) {
            --i;  // back to the token, which starts the element
            data.push_back(parse_json(depth + 1));
            if (failed) return Json();
            ch = get_next_token();
            if (failed) return Json();
            if (ch == ']') break;
            if (ch != ',') return fail("expected ',' in list, got " + esc(ch));
            get_next_token();
            if (failed) return Json();
        }
        return Json(std::move(data));
    }

    // After "{".
    Json parse_object(int depth) {
        Json::object data;
        char ch = get_next_token();
        if (failed) return Json();
        if (ch == '}') return Json(std::move(data));
        while (true) {
            if (ch != '"') return fail("expected '\"' in object, got " + esc(ch));
            std::string key = parse_string();
            if (failed) return Json();
            ch = get_next_token();
            if (failed) return Json();
            if (ch != ':') return fail("expected ':' in object, got " + esc(ch));
            // The last duplicate wins.
            data.insert_or_assign(std::move(key), parse_json(depth + 1));
            if (failed) return Json();
            ch = get_next_token();
            if (failed) return Json();
            if (ch == '}') break;
            if (ch != ',') return fail("expected ',' in object, got " + esc(ch));
            ch = get_next_token();
            if (failed) return Json();
        }
        return Json(std::move(data));
    }
};

Json Json::parse(const std::string& in, std::string& err) {
    JsonParser parser{in, 0, err, false};
    Json result = parser.parse_json(0);
    if (parser.failed) return Json();
    parser.consume_whitespace();
    if (parser.i != in.size()) return parser.fail("unexpected trailing " + esc(in[parser.i]));
    return result;
}

std::vector<Json> Json::parse_multi(const std::string& in, std::string& err) {
    std::vector<Json> values;
    if (in.empty()) return values;
    JsonParser parser{in, 0, err, false};
    do {
        values.push_back(parser.parse_json(0));
        if (parser.failed) break;
        parser.consume_whitespace();
    } while (parser.i != in.size());
    return values;
}

}  // namespace json11
