#include "ZorvelSDK-Depends/json11/json11.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json11 {

// ---- Nodes -------------------------------------------------------------------
//
// A string, array or object lives in one node shared by every Json that holds
// it. The node carries no kind: the Json that points at it says what it is.

struct JsonNode {
    // While the node is in use: the number of Json values holding it. Once the
    // count of a container has dropped to zero, nothing reads it as a count
    // again, and the word links the container into the list of dead ones whose
    // children are still to be released (see JsonInternals::free_containers).
    std::atomic<uintptr_t> refs{1};
};

namespace {

struct StringNode final : JsonNode {
    StringNode(const char* text, size_t length) : value(text, length) {}
    explicit StringNode(const std::string& text) : value(text) {}
    explicit StringNode(std::string&& text) noexcept : value(std::move(text)) {}
    std::string value;
};

struct ArrayNode final : JsonNode {
    explicit ArrayNode(const Json::array& values) : items(values) {}
    explicit ArrayNode(Json::array&& values) noexcept : items(std::move(values)) {}
    Json::array items;
};

struct Member {
    std::string key;
    Json value;
};

// The members of an object follow this header in the same allocation,
// sorted by key (unsigned bytes, as std::map orders them) and without
// duplicates. The std::map that object_items() answers is made only when
// someone asks for it.
struct ObjectNode final : JsonNode {
    // Room for `capacity` members, none of them made yet.
    static ObjectNode* allocate(size_t capacity) {
        void* memory = ::operator new(sizeof(ObjectNode) + capacity * sizeof(Member));
        return new (memory) ObjectNode();
    }

    // Frees the node with its members and its map, if one was made. The
    // members' values are released as usual; free_containers detaches them
    // first where recursion must be avoided.
    static void destroy(ObjectNode* node) noexcept {
        delete node->map.load(std::memory_order_acquire);
        for (Member* member = node->begin(); member != node->end(); ++member) member->~Member();
        node->~ObjectNode();
        ::operator delete(node);
    }

    // Into the next free place of the room allocate() made.
    void append(Member&& member) noexcept {
        new (begin() + size) Member(std::move(member));
        ++size;
    }
    void append(const std::string& key, const Json& value) {
        new (begin() + size) Member{key, value};
        ++size;
    }

    Member* begin() { return reinterpret_cast<Member*>(reinterpret_cast<unsigned char*>(this) + sizeof(ObjectNode)); }
    Member* end() { return begin() + size; }
    const Member* begin() const {
        return reinterpret_cast<const Member*>(reinterpret_cast<const unsigned char*>(this) + sizeof(ObjectNode));
    }
    const Member* end() const { return begin() + size; }

    const Json* find(const std::string& key) const {
        // Most objects have a handful of members: comparing lengths first
        // skips nearly every one without reading its text, where a binary
        // search compares a text at every step.
        constexpr size_t kScanLimit = 16;
        if (size <= kScanLimit) {
            for (const Member* member = begin(); member != end(); ++member) {
                if (member->key.size() == key.size() && member->key == key) return &member->value;
            }
            return nullptr;
        }
        const Member* found = std::lower_bound(begin(), end(), key,
                                               [](const Member& member, const std::string& k) { return member.key < k; });
        return found != end() && found->key == key ? &found->value : nullptr;
    }

    // Made once; a thread that loses the race to publish its map frees it and
    // answers the winner's, so every caller sees the same map for good.
    const Json::object& map_view() const {
        if (const Json::object* made = map.load(std::memory_order_acquire)) return *made;
        auto fresh = std::make_unique<Json::object>();
        for (const Member& member : *this) fresh->emplace_hint(fresh->end(), member.key, member.value);
        Json::object* expected = nullptr;
        if (map.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
            return *fresh.release();
        }
        return *expected;
    }

    size_t size = 0;
    mutable std::atomic<Json::object*> map{nullptr};
};

static_assert(sizeof(ObjectNode) % alignof(Member) == 0, "members follow the header without padding");
static_assert(alignof(JsonNode) >= 2, "the low bit of a node's address is free");

// Nesting deeper than this is rejected by the parser, which keeps its
// recursion (one frame per level) far from the end of any thread's stack.
constexpr int kMaxDepth = 200;

// A stack of plain frames for the walks over nested values (dump,
// comparison), which use no recursion so that a value nested arbitrarily deep
// (possible when built in code) cannot overflow the thread's stack. The first
// frames live in the object itself, so shallow values allocate nothing.
template <class Frame>
class FrameStack {
public:
    FrameStack() = default;
    FrameStack(const FrameStack&) = delete;
    FrameStack& operator=(const FrameStack&) = delete;

    bool empty() const { return size_ == 0; }
    // Valid until the next push.
    Frame& back() { return data_[size_ - 1]; }
    void pop() { --size_; }
    void push(const Frame& frame) {
        if (size_ == capacity_) grow();
        data_[size_++] = frame;
    }

private:
    void grow() {
        std::vector<Frame> bigger(capacity_ * 2);
        std::copy(data_, data_ + size_, bigger.begin());
        heap_.swap(bigger);
        data_ = heap_.data();
        capacity_ = heap_.size();
    }

    static constexpr size_t kLocal = 16;
    Frame local_[kLocal];
    std::vector<Frame> heap_;
    Frame* data_ = local_;
    size_t size_ = 0;
    size_t capacity_ = kLocal;
};

// True when the caller held the last reference. A count of one means that no
// other value holds the node, so nobody can be copying it meanwhile and the
// count needs no atomic update.
bool drop_reference(JsonNode* node) noexcept {
    return node->refs.load(std::memory_order_acquire) == 1 ||
           node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

// ---- Serialisation of the scalars --------------------------------------------
//
// std::to_chars is used rather than snprintf because it produces the text
// printf gives in the "C" locale whatever locale the application has set: a
// process that set, say, a German LC_NUMERIC must still write 0.5, not 0,5.

void dump_int(int value, std::string& out) {
    char buf[16];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void dump_long(int64_t value, std::string& out) {
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// "%.17g": 0.1 -> 0.10000000000000001, 100.0 -> 100, 1e21 -> 1e+21, -0.0 ->
// -0, and inf / nan as letters, which the parser rejects.
void dump_double(double value, std::string& out) {
    char buf[40];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    out.append(buf, result.ptr);
}

// Bytes that the string writer must look at: those it escapes, and the first
// byte of U+2028 / U+2029.
constexpr auto kNeedsLook = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = table[0xE2] = true;
    return table;
}();

void dump_string(const std::string& value, std::string& out) {
    out += '"';
    const size_t n = value.size();
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ch = static_cast<unsigned char>(value[i]);
        if (!kNeedsLook[ch]) continue;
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
            } else if (i + 2 < n && static_cast<unsigned char>(value[i + 1]) == 0x80) {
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

// ---- Access to the representation ------------------------------------------------

struct JsonInternals {
    using Rep = Json::Rep;

    static Json make(JsonNode* node, Rep rep) noexcept {
        Json value;
        value.m_value.node = node;
        value.m_rep = rep;
        return value;
    }
    static const JsonNode* node(const Json& value) { return value.m_value.node; }
    static const std::string& text(const Json& value) { return static_cast<const StringNode*>(value.m_value.node)->value; }
    static const Json::array& items(const Json& value) { return static_cast<const ArrayNode*>(value.m_value.node)->items; }
    static const ObjectNode& members(const Json& value) { return *static_cast<const ObjectNode*>(value.m_value.node); }

    static double number(const Json& value) {
        switch (value.m_rep) {
        case Rep::Int: return value.m_value.i;
        case Rep::Long: return static_cast<double>(value.m_value.l);
        case Rep::Double: return value.m_value.d;
        default: return 0;
        }
    }

    // Frees a container whose last reference is gone, with every node below
    // it that dies with it. Dead containers wait in a list threaded through
    // their count words (the low bit marks an object) and are emptied one at
    // a time, so a value nested a million levels deep is freed without a
    // million nested destructors.
    static void free_containers(JsonNode* first, Rep first_rep) noexcept {
        JsonNode* pending = nullptr;
        auto release_child = [&pending](Json& child) {
            if (!child.holds_node()) return;
            JsonNode* node = child.m_value.node;
            const Rep rep = child.m_rep;
            child.m_rep = Rep::Null;  // detached: its destructor has nothing left to do
            if (!drop_reference(node)) return;
            if (rep == Rep::String) {
                delete static_cast<StringNode*>(node);
                return;
            }
            node->refs.store(reinterpret_cast<uintptr_t>(pending) | (rep == Rep::Object ? 1 : 0),
                             std::memory_order_relaxed);
            pending = node;
        };

        JsonNode* node = first;
        Rep rep = first_rep;
        while (true) {
            if (rep == Rep::Array) {
                auto* array = static_cast<ArrayNode*>(node);
                for (Json& child : array->items) release_child(child);
                delete array;
            } else {
                auto* object = static_cast<ObjectNode*>(node);
                // The map holds further references to the members' values;
                // dropping it first leaves the members as their last holders.
                delete object->map.exchange(nullptr, std::memory_order_acquire);
                for (Member& member : *object) release_child(member.value);
                ObjectNode::destroy(object);
            }
            if (!pending) return;
            node = pending;
            const uintptr_t word = node->refs.load(std::memory_order_relaxed);
            rep = (word & 1) ? Rep::Object : Rep::Array;
            pending = reinterpret_cast<JsonNode*>(word & ~uintptr_t{1});
        }
    }

    static void write(const Json& root, std::string& out);
    static bool equal(const Json& left, const Json& right);
    static int order(const Json& left, const Json& right);
};

namespace {
using Rep = JsonInternals::Rep;
}  // namespace

void Json::retain(JsonNode* node) noexcept { node->refs.fetch_add(1, std::memory_order_relaxed); }

void Json::release(JsonNode* node, Rep rep) noexcept {
    if (!drop_reference(node)) return;
    if (rep == Rep::String) {
        delete static_cast<StringNode*>(node);
        return;
    }
    JsonInternals::free_containers(node, rep);
}

// ---- Serialisation ---------------------------------------------------------------

void JsonInternals::write(const Json& root, std::string& out) {
    // A container being written: the elements or members still to come.
    struct Frame {
        const Json* item;
        const Json* items_end;
        const Member* member;
        const Member* members_end;
        bool object;
    };
    FrameStack<Frame> stack;
    const Json* value = &root;
    while (true) {
        switch (value->m_rep) {
        case Rep::Null: out += "null"; break;
        case Rep::False: out += "false"; break;
        case Rep::True: out += "true"; break;
        case Rep::Int: dump_int(value->m_value.i, out); break;
        case Rep::Long: dump_long(value->m_value.l, out); break;
        case Rep::Double: dump_double(value->m_value.d, out); break;
        case Rep::String: dump_string(text(*value), out); break;
        case Rep::Array: {
            const Json::array& elements = items(*value);
            if (elements.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            stack.push({elements.data() + 1, elements.data() + elements.size(), nullptr, nullptr, false});
            value = elements.data();
            continue;
        }
        case Rep::Object: {
            const ObjectNode& object = members(*value);
            if (object.size == 0) {
                out += "{}";
                break;
            }
            out += '{';
            dump_string(object.begin()->key, out);
            out += ": ";
            stack.push({nullptr, nullptr, object.begin() + 1, object.end(), true});
            value = &object.begin()->value;
            continue;
        }
        }
        // This value is written: on to the next one, closing what is done.
        while (true) {
            if (stack.empty()) return;
            Frame& frame = stack.back();
            if (!frame.object && frame.item != frame.items_end) {
                out += ", ";
                value = frame.item++;
                break;
            }
            if (frame.object && frame.member != frame.members_end) {
                out += ", ";
                dump_string(frame.member->key, out);
                out += ": ";
                value = &frame.member->value;
                ++frame.member;
                break;
            }
            out += frame.object ? '}' : ']';
            stack.pop();
        }
    }
}

// ---- Comparison ----------------------------------------------------------------------
//
// Both walks take the two values side by side, one pair of children at a
// time, and stop at the first pair that decides.

namespace {
// Two containers of the same kind under comparison: the pairs still to come.
struct ComparisonFrame {
    const Json* a;
    const Json* a_end;
    const Json* b;
    const Json* b_end;
    const Member* ma;
    const Member* ma_end;
    const Member* mb;
    const Member* mb_end;
    bool object;
};
}  // namespace

bool JsonInternals::equal(const Json& left, const Json& right) {
    FrameStack<ComparisonFrame> stack;
    const Json* a = &left;
    const Json* b = &right;
    while (true) {
        const Json::Type kind = a->type();
        if (kind != b->type()) return false;
        switch (kind) {
        case Json::NUL: break;
        case Json::BOOL:
            if (a->m_rep != b->m_rep) return false;
            break;
        case Json::NUMBER:
            // No shortcut for a shared node anywhere: NaN must not equal itself.
            if (!(number(*a) == number(*b))) return false;
            break;
        case Json::STRING:
            if (node(*a) != node(*b) && text(*a) != text(*b)) return false;
            break;
        case Json::ARRAY: {
            const Json::array& x = items(*a);
            const Json::array& y = items(*b);
            if (x.size() != y.size()) return false;
            stack.push({x.data(), x.data() + x.size(), y.data(), y.data() + y.size(), nullptr, nullptr, nullptr,
                        nullptr, false});
            break;
        }
        case Json::OBJECT: {
            const ObjectNode& x = members(*a);
            const ObjectNode& y = members(*b);
            if (x.size != y.size) return false;
            stack.push({nullptr, nullptr, nullptr, nullptr, x.begin(), x.end(), y.begin(), y.end(), true});
            break;
        }
        }
        // The pair is equal: on to the next one. Sizes are equal, so the two
        // sides of a frame run out together.
        while (true) {
            if (stack.empty()) return true;
            ComparisonFrame& frame = stack.back();
            if (!frame.object && frame.a != frame.a_end) {
                a = frame.a++;
                b = frame.b++;
                break;
            }
            if (frame.object && frame.ma != frame.ma_end) {
                if (frame.ma->key != frame.mb->key) return false;
                a = &frame.ma->value;
                b = &frame.mb->value;
                ++frame.ma;
                ++frame.mb;
                break;
            }
            stack.pop();
        }
    }
}

int JsonInternals::order(const Json& left, const Json& right) {
    FrameStack<ComparisonFrame> stack;
    const Json* a = &left;
    const Json* b = &right;
    while (true) {
        const Json::Type kind = a->type();
        const Json::Type other = b->type();
        if (kind != other) return kind < other ? -1 : 1;
        // A shared node is equivalent to itself (NaN included, which orders
        // as equivalent to everything), so it needs no walk.
        switch (kind) {
        case Json::NUL: break;
        case Json::BOOL:
            if (a->m_rep != b->m_rep) return a->m_rep == Rep::False ? -1 : 1;
            break;
        case Json::NUMBER: {
            const double x = number(*a);
            const double y = number(*b);
            if (x < y) return -1;
            if (y < x) return 1;
            break;
        }
        case Json::STRING:
            if (node(*a) != node(*b)) {
                const int c = text(*a).compare(text(*b));
                if (c != 0) return c < 0 ? -1 : 1;
            }
            break;
        case Json::ARRAY:
            if (node(*a) != node(*b)) {
                const Json::array& x = items(*a);
                const Json::array& y = items(*b);
                stack.push({x.data(), x.data() + x.size(), y.data(), y.data() + y.size(), nullptr, nullptr, nullptr,
                            nullptr, false});
            }
            break;
        case Json::OBJECT:
            if (node(*a) != node(*b)) {
                const ObjectNode& x = members(*a);
                const ObjectNode& y = members(*b);
                stack.push({nullptr, nullptr, nullptr, nullptr, x.begin(), x.end(), y.begin(), y.end(), true});
            }
            break;
        }
        // The pair is equivalent: on to the next one. The first pair that is
        // not decides every container around it too.
        while (true) {
            if (stack.empty()) return 0;
            ComparisonFrame& frame = stack.back();
            if (!frame.object) {
                if (frame.a != frame.a_end && frame.b != frame.b_end) {
                    a = frame.a++;
                    b = frame.b++;
                    break;
                }
                if ((frame.a == frame.a_end) != (frame.b == frame.b_end)) return frame.a == frame.a_end ? -1 : 1;
            } else {
                if (frame.ma != frame.ma_end && frame.mb != frame.mb_end) {
                    const int c = frame.ma->key.compare(frame.mb->key);
                    if (c != 0) return c < 0 ? -1 : 1;
                    a = &frame.ma->value;
                    b = &frame.mb->value;
                    ++frame.ma;
                    ++frame.mb;
                    break;
                }
                if ((frame.ma == frame.ma_end) != (frame.mb == frame.mb_end)) return frame.ma == frame.ma_end ? -1 : 1;
            }
            stack.pop();
        }
    }
}

// ---- Statics -------------------------------------------------------------------

Statics::Statics() : empty_string(), empty_vector(), empty_map() {}

const Statics& statics() {
    static const Statics s;
    return s;
}

const Json& static_null() {
    static const Json json_null;
    return json_null;
}

// ---- Json ----------------------------------------------------------------------

Json::Json(const std::string& value) : m_rep(Rep::String) { m_value.node = new StringNode(value); }
Json::Json(std::string&& value) : m_rep(Rep::String) { m_value.node = new StringNode(std::move(value)); }
Json::Json(const char* value) : m_rep(Rep::String) {
    m_value.node = value ? new StringNode(value, std::strlen(value)) : new StringNode(std::string());
}
Json::Json(const array& values) : m_rep(Rep::Array) { m_value.node = new ArrayNode(values); }
Json::Json(array&& values) : m_rep(Rep::Array) { m_value.node = new ArrayNode(std::move(values)); }

Json::Json(const object& values) : m_rep(Rep::Object) {
    ObjectNode* node = ObjectNode::allocate(values.size());
    try {
        for (const auto& [key, value] : values) node->append(key, value);
    } catch (...) {
        ObjectNode::destroy(node);
        throw;
    }
    m_value.node = node;
}

Json::Json(object&& values) : m_rep(Rep::Object) {
    ObjectNode* node = ObjectNode::allocate(values.size());
    // Taking the map's nodes apart moves the keys rather than copying them.
    while (!values.empty()) {
        auto handle = values.extract(values.begin());
        node->append(Member{std::move(handle.key()), std::move(handle.mapped())});
    }
    m_value.node = node;
}

double Json::number_value() const { return JsonInternals::number(*this); }

int Json::int_value() const {
    switch (m_rep) {
    case Rep::Int: return m_value.i;
    // The low 32 bits, read as a signed 32-bit integer.
    case Rep::Long: return static_cast<int32_t>(static_cast<uint32_t>(m_value.l));
    case Rep::Double: return truncate_double<int>(m_value.d);
    default: return 0;
    }
}

int64_t Json::longLong_value() const {
    switch (m_rep) {
    case Rep::Int: return m_value.i;
    case Rep::Long: return m_value.l;
    case Rep::Double: return truncate_double<int64_t>(m_value.d);
    default: return 0;
    }
}

bool Json::bool_value() const { return m_rep == Rep::True; }

const std::string& Json::string_value() const {
    return m_rep == Rep::String ? JsonInternals::text(*this) : statics().empty_string;
}

const Json::array& Json::array_items() const {
    return m_rep == Rep::Array ? JsonInternals::items(*this) : statics().empty_vector;
}

const Json::object& Json::object_items() const {
    if (m_rep != Rep::Object) return statics().empty_map;
    const ObjectNode& object = JsonInternals::members(*this);
    return object.size == 0 ? statics().empty_map : object.map_view();
}

const Json& Json::operator[](size_t i) const {
    if (m_rep != Rep::Array) return static_null();
    const array& elements = JsonInternals::items(*this);
    return i < elements.size() ? elements[i] : static_null();
}

const Json& Json::operator[](const std::string& key) const {
    if (m_rep != Rep::Object) return static_null();
    const Json* found = JsonInternals::members(*this).find(key);
    return found ? *found : static_null();
}

void Json::dump(std::string& out) const { JsonInternals::write(*this, out); }

bool Json::operator==(const Json& other) const { return JsonInternals::equal(*this, other); }

bool Json::operator<(const Json& other) const { return JsonInternals::order(*this, other) < 0; }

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

// The first byte in [p, end) that ends a run of plain string bytes (a
// quotation mark, a backslash or a control byte), or end.
const char* scan_plain(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i last_control = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // max(byte, 0x1F) == 0x1F exactly for the bytes 0x00..0x1F (unsigned).
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control);
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p != end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) break;
    }
    return p;
}

// The state of one parse. The input is a std::string, so the byte at `end`
// is its terminating '\0' and may be read: looking past the last byte sees
// 0, as an embedded NUL byte does. Only the first failure writes its
// message; every step checks `failed` after each sub-step and yields null,
// so a failed parse always ends in the null value.
struct JsonParser {
    JsonParser(const std::string& in, std::string& error)
        : p(in.data()), end(in.data() + in.size()), err(error) {}

    const char* p;
    const char* const end;
    std::string& err;
    bool failed = false;
    // The elements and members of the containers being read, the innermost
    // last; a container takes its own off the top when it closes, so each
    // gets exactly the room it needs.
    std::vector<Json> elements;
    std::vector<Member> members;
    // The text of a string with escapes, while it is decoded.
    std::string decoded;

    // A stable sort by key, for objects too large to sort by position.
    static void sort_members(std::vector<Member>::iterator first, std::vector<Member>::iterator last) {
        std::stable_sort(first, last, [](const Member& a, const Member& b) { return a.key < b.key; });
    }

    Json fail(std::string&& msg) {
        if (!failed) err = std::move(msg);
        failed = true;
        return Json();
    }

    void consume_whitespace() {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    }

    // At the end of the input this fails and reads as the byte 0.
    char get_next_token() {
        consume_whitespace();
        if (p == end) {
            fail("unexpected end of input");
            return '\0';
        }
        return *p++;
    }

    // After the opening quotation mark: the string's text, which points into
    // the input when the string has no escapes and into `decoded` (valid
    // until the next string) when it has. False on failure.
    bool parse_string(std::string_view& text) {
        const char* run = scan_plain(p, end);
        if (run != end && *run == '"') {
            text = std::string_view(p, static_cast<size_t>(run - p));
            p = run + 1;
            return true;
        }
        decoded.assign(p, run);
        p = run;
        if (!decode_escaped()) return false;
        text = decoded;
        return true;
    }

    // The rest of a string that holds escapes (or is cut short), appended to
    // `decoded`.
    bool decode_escaped() {
        std::string& out = decoded;
        long pending = -1;  // last escaped unit, not yet written
        while (true) {
            const char* run = scan_plain(p, end);
            if (run != p) {
                encode_utf8(pending, out);
                pending = -1;
                out.append(p, run);
                p = run;
            }
            if (p == end) {
                fail("unexpected end of input in string");
                return false;
            }
            char ch = *p++;
            if (ch == '"') {
                encode_utf8(pending, out);
                return true;
            }
            if (static_cast<unsigned char>(ch) < 0x20) {
                fail("unescaped " + esc(ch) + " in string");
                return false;
            }
            // A backslash.
            if (p == end) {
                fail("unexpected end of input in string");
                return false;
            }
            ch = *p++;
            if (ch == 'u') {
                const size_t available = std::min<size_t>(4, static_cast<size_t>(end - p));
                bool ok = available == 4;
                long unit = 0;
                for (size_t k = 0; ok && k < 4; ++k) {
                    ok = is_hex(p[k]);
                    if (ok) unit = unit * 16 + hex_value(p[k]);
                }
                if (!ok) {
                    fail("bad \\u escape: " + std::string(p, available));
                    return false;
                }
                if (pending >= 0xD800 && pending <= 0xDBFF && unit >= 0xDC00 && unit <= 0xDFFF) {
                    encode_utf8((((pending - 0xD800) << 10) | (unit - 0xDC00)) + 0x10000, out);
                    pending = -1;
                } else {
                    encode_utf8(pending, out);
                    pending = unit;
                }
                p += 4;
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
                return false;
            }
        }
    }

    // At the first byte of the number ("-" or a digit). An integer literal's
    // value is gathered while its digits are checked; up to 18 characters it
    // cannot overflow.
    Json parse_number() {
        const char* const start = p;
        const bool negative = *p == '-';
        if (negative) ++p;
        uint64_t magnitude = 0;
        if (*p == '0') {
            ++p;
            if (is_digit(*p)) return fail("leading 0s not permitted in numbers");
        } else if (*p >= '1' && *p <= '9') {
            do {
                magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
                ++p;
            } while (is_digit(*p));
        } else {
            return fail("invalid " + esc(*p) + " in number");
        }

        if (*p != '.' && *p != 'e' && *p != 'E') {
            const ptrdiff_t length = p - start;
            if (length <= 9) {
                const int value = static_cast<int>(magnitude);
                return Json(negative ? -value : value);
            }
            if (length <= 18) {
                const int64_t value = static_cast<int64_t>(magnitude);
                return Json(negative ? -value : value);
            }
            return Json(double_of(start, p));
        }
        if (*p == '.') {
            ++p;
            if (!is_digit(*p)) return fail("at least one digit required in fractional part");
            while (is_digit(*p)) ++p;
        }
        if (*p == 'e' || *p == 'E') {
            ++p;
            if (*p == '+' || *p == '-') ++p;
            if (!is_digit(*p)) return fail("at least one digit required in exponent");
            while (is_digit(*p)) ++p;
        }
        return Json(double_of(start, p));
    }

    // At the token that starts the word.
    template <size_t N>
    Json expect(const char (&word)[N], Json result) {
        constexpr size_t length = N - 1;
        --p;
        const size_t available = static_cast<size_t>(end - p);
        if (available >= length && std::memcmp(p, word, length) == 0) {
            p += length;
            return result;
        }
        return fail("parse error: expected " + std::string(word, length) + ", got " +
                    std::string(p, std::min(length, available)));
    }

    Json parse_json(int depth) {
        if (depth > kMaxDepth) return fail("exceeded maximum nesting depth");
        const char ch = get_next_token();
        if (failed) return Json();
        if (ch == '-' || is_digit(ch)) {
            --p;
            return parse_number();
        }
        if (ch == 't') return expect("true", true);
        if (ch == 'f') return expect("false", false);
        if (ch == 'n') return expect("null", Json());
        if (ch == '"') {
            std::string_view text;
            if (!parse_string(text)) return Json();
            return JsonInternals::make(new StringNode(text.data(), text.size()), Rep::String);
        }
        if (ch == '[') return parse_array(depth);
        if (ch == '{') return parse_object(depth);
        return fail("expected value, got " + esc(ch));
    }

    // After "[".
    Json parse_array(int depth) {
        char ch = get_next_token();
        if (failed) return Json();
        if (ch == ']') return Json(Json::array());
        const size_t base = elements.size();
        while (true) {
            --p;  // back to the token, which starts the element
            Json element = parse_json(depth + 1);
            if (failed) return Json();
            elements.push_back(std::move(element));
            ch = get_next_token();
            if (failed) return Json();
            if (ch == ']') break;
            if (ch != ',') return fail("expected ',' in list, got " + esc(ch));
            get_next_token();
            if (failed) return Json();
        }
        const auto first = elements.begin() + static_cast<ptrdiff_t>(base);
        Json result(Json::array(std::make_move_iterator(first), std::make_move_iterator(elements.end())));
        elements.erase(first, elements.end());
        return result;
    }

    // After "{".
    Json parse_object(int depth) {
        char ch = get_next_token();
        if (failed) return Json();
        const size_t base = members.size();
        bool ascending = true;  // keys so far strictly ascending, so sorted and unique
        if (ch != '}') {
            while (true) {
                if (ch != '"') return fail("expected '\"' in object, got " + esc(ch));
                std::string_view key;
                if (!parse_string(key)) return Json();
                // The value is set by index, since reading it may move the
                // members.
                const size_t index = members.size();
                if (index != base && !(members[index - 1].key < key)) ascending = false;
                members.push_back(Member{std::string(key), Json()});
                ch = get_next_token();
                if (failed) return Json();
                if (ch != ':') return fail("expected ':' in object, got " + esc(ch));
                Json value = parse_json(depth + 1);
                if (failed) return Json();
                members[index].value = std::move(value);
                ch = get_next_token();
                if (failed) return Json();
                if (ch == '}') break;
                if (ch != ',') return fail("expected ',' in object, got " + esc(ch));
                ch = get_next_token();
                if (failed) return Json();
            }
        }
        const auto first = members.begin() + static_cast<ptrdiff_t>(base);
        const size_t count = static_cast<size_t>(members.end() - first);
        ObjectNode* node = nullptr;
        if (!ascending && count <= kSortByPosition) {
            node = sorted_by_position(first, count);
        } else {
            if (!ascending) {
                // By key; of equal keys the last one wins, as with a map
                // assigned in document order.
                sort_members(first, members.end());
                auto kept = first;
                for (auto it = first; it != members.end(); ++it) {
                    if (it + 1 != members.end() && it[1].key == it->key) continue;
                    if (kept != it) *kept = std::move(*it);
                    ++kept;
                }
                members.erase(kept, members.end());
            }
            node = ObjectNode::allocate(static_cast<size_t>(members.end() - first));
            for (auto it = first; it != members.end(); ++it) node->append(std::move(*it));
        }
        members.erase(first, members.end());
        return JsonInternals::make(node, Rep::Object);
    }

    // Objects of up to this many members are sorted through a list of their
    // positions: each member then moves once, straight into its node, where
    // sorting the members themselves moved every one several times.
    static constexpr size_t kSortByPosition = 16;

    // The node of the `count` members at `first`, by key; of equal keys the
    // last one wins, as with a map assigned in document order.
    static ObjectNode* sorted_by_position(std::vector<Member>::iterator first, size_t count) {
        uint8_t order[kSortByPosition];
        for (size_t i = 0; i < count; ++i) order[i] = static_cast<uint8_t>(i);
        const auto key = [&](size_t k) -> const std::string& { return first[order[k]].key; };
        // Only a strictly greater key moves up, so equal keys keep their
        // document order.
        for (size_t i = 1; i < count; ++i) {
            const uint8_t moving = order[i];
            const std::string& moving_key = first[moving].key;
            size_t hole = i;
            while (hole > 0 && moving_key < key(hole - 1)) {
                order[hole] = order[hole - 1];
                --hole;
            }
            order[hole] = moving;
        }
        size_t kept = 0;
        for (size_t k = 0; k < count; ++k) {
            if (k + 1 < count && key(k + 1) == key(k)) continue;
            order[kept++] = order[k];
        }
        ObjectNode* node = ObjectNode::allocate(kept);
        for (size_t k = 0; k < kept; ++k) node->append(std::move(first[order[k]]));
        return node;
    }
};

}  // namespace

Json Json::parse(const std::string& in, std::string& err) {
    JsonParser parser(in, err);
    Json result = parser.parse_json(0);
    if (parser.failed) return Json();
    parser.consume_whitespace();
    if (parser.p != parser.end) return parser.fail("unexpected trailing " + esc(*parser.p));
    return result;
}

std::vector<Json> Json::parse_multi(const std::string& in, std::string& err) {
    std::vector<Json> values;
    if (in.empty()) return values;
    JsonParser parser(in, err);
    do {
        values.push_back(parser.parse_json(0));
        if (parser.failed) break;
        parser.consume_whitespace();
    } while (parser.p != parser.end);
    return values;
}

}  // namespace json11
