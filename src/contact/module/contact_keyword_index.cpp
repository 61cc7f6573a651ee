#include "src/contact/module/contact_keyword_index.h"

#include <sqlite3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "gem/connection.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/contact/service/contact_persistent_service.h"

namespace wan::contact_keyword_index {

namespace {

// Far below SQLite's longest LIKE pattern, past which the query would fail;
// longer keywords go to the query, which answers them as it always has.
constexpr size_t kLongestMatchedKeyword = 1000;

// The scope bit of each field, in the order the fields are laid out; the
// further addresses come after them.
constexpr int32_t kFieldBits[] = {2, 1, 4, 8};
constexpr int32_t kFurtherBit = 16;

// One folder's contacts, in rising row id order. Row i's text starts at
// starts[i] and runs to the next row's start: its four fields, then each of
// its further addresses, each folded and followed by a NUL. `present` has
// the scope bits of its fields that are not NULL (and 16 when it has a
// further address that is not), which is all the empty keyword asks.
struct FolderText {
    std::vector<int64_t> rids;
    std::vector<uint32_t> starts;
    std::vector<uint8_t> present;
    std::string text;
};

struct Copy {
    int64_t stamp = 0;
    std::unordered_map<int64_t, FolderText> folders;
};

unsigned char foldAscii(unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<unsigned char>(ch + 32) : ch; }

// A column's bytes as "contact_keyword_in" reads its argument: text and
// blob bytes where they lie, a number as its text, up to the first NUL;
// false for NULL.
bool fieldBytes(sqlite3_stmt* statement, int column, const char*& bytes, size_t& size) {
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_NULL) return false;
    const void* data = type == SQLITE_TEXT || type == SQLITE_BLOB ? sqlite3_column_blob(statement, column)
                                                                  : sqlite3_column_text(statement, column);
    const auto length = static_cast<size_t>(sqlite3_column_bytes(statement, column));
    bytes = static_cast<const char*>(data);
    size = bytes ? strnlen(bytes, length) : 0;
    return true;
}

void appendFolded(std::string& out, const char* bytes, size_t size) {
    const size_t at = out.size();
    out.resize(at + size + 1);
    // Written as a plain loop over bytes, which the compiler vectorises.
    auto* to = reinterpret_cast<unsigned char*>(out.data() + at);
    const auto* from = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) to[i] = foldAscii(from[i]);
    to[size] = '\0';
}

// Only a row id stored as an integer can equal a contact's or a folder's
// (an integer column keeps a whole REAL as an integer, so one stored as
// REAL is fractional or out of range, and text there is not a number).
bool integerColumn(sqlite3_stmt* statement, int column, int64_t& value) {
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER) return false;
    value = sqlite3_column_int64(statement, column);
    return true;
}

// Gathers the contacts' rows into a copy, one call per row from inside a
// single statement ("contact_keyword_copy(?, rid, folderRID, pinYinName,
// name, jianPinName, email)", an aggregate), so that SQLite hands over the
// values it has decoded instead of answering a dozen column calls a row.
struct CopyBuilder {
    Copy* copy = nullptr;
    const std::unordered_map<int64_t, std::string>* further = nullptr;
    std::unordered_map<int64_t, int64_t> lastRID;
    bool ordered = true;
};

constexpr const char* kCopyFunction = "contact_keyword_copy";
constexpr const char* kBuilderPointer = "wan_contact_keyword_copy_builder";

// A value's bytes as "contact_keyword_in" reads them; false for NULL.
bool valueBytes(sqlite3_value* value, const char*& bytes, size_t& size) {
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) return false;
    const void* data = type == SQLITE_TEXT || type == SQLITE_BLOB ? sqlite3_value_blob(value) : sqlite3_value_text(value);
    const auto length = static_cast<size_t>(sqlite3_value_bytes(value));
    bytes = static_cast<const char*>(data);
    size = bytes ? strnlen(bytes, length) : 0;
    return true;
}

void copyStep(sqlite3_context*, int count, sqlite3_value** values) {
    auto* builder = static_cast<CopyBuilder*>(sqlite3_value_pointer(values[0], kBuilderPointer));
    // A row id or folder stored as anything but an integer equals no
    // contact's or folder's id (see `integerColumn`).
    if (!builder || count != 7 || sqlite3_value_type(values[1]) != SQLITE_INTEGER ||
        sqlite3_value_type(values[2]) != SQLITE_INTEGER) {
        return;
    }
    const int64_t rid = sqlite3_value_int64(values[1]);
    const int64_t folderRID = sqlite3_value_int64(values[2]);
    FolderText& folder = builder->copy->folders[folderRID];
    auto [last, fresh] = builder->lastRID.try_emplace(folderRID, rid);
    if (!fresh) {
        if (rid <= last->second) builder->ordered = false;
        last->second = rid;
    }
    folder.rids.push_back(rid);
    folder.starts.push_back(static_cast<uint32_t>(folder.text.size()));
    uint8_t present = 0;
    for (int field = 0; field < 4; ++field) {
        const char* bytes = nullptr;
        size_t size = 0;
        if (valueBytes(values[3 + field], bytes, size)) present |= static_cast<uint8_t>(kFieldBits[field]);
        appendFolded(folder.text, bytes, size);
    }
    if (auto found = builder->further->find(rid); found != builder->further->end()) {
        present |= kFurtherBit;
        folder.text += found->second;
    }
    folder.present.push_back(present);
}

void copyFinal(sqlite3_context* context) { sqlite3_result_null(context); }

// The connections that have the function; SQLite drops a connection's
// functions when it closes, and tells us.
std::mutex& copyFunctionLock() {
    static auto* const lock = new std::mutex();
    return *lock;
}

std::vector<void*>& copyFunctionConnections() {
    static auto* const connections = new std::vector<void*>();
    return *connections;
}

void forgetCopyFunction(void* handle) {
    std::lock_guard<std::mutex> hold(copyFunctionLock());
    std::erase(copyFunctionConnections(), handle);
}

bool haveCopyFunction(sqlite3* handle) {
    if (!handle) return false;
    {
        std::lock_guard<std::mutex> hold(copyFunctionLock());
        const auto& known = copyFunctionConnections();
        if (std::find(known.begin(), known.end(), handle) != known.end()) return true;
    }
    if (sqlite3_create_function_v2(handle, kCopyFunction, 7, SQLITE_UTF8 | SQLITE_DIRECTONLY, handle, nullptr,
                                   copyStep, copyFinal, forgetCopyFunction) != SQLITE_OK) {
        return false;
    }
    std::lock_guard<std::mutex> hold(copyFunctionLock());
    copyFunctionConnections().push_back(handle);
    return true;
}

std::shared_ptr<const Copy> build(const std::shared_ptr<gem::ReadConnection>& connection, int64_t stamp) {
    auto copy = std::make_shared<Copy>();
    copy->stamp = stamp;
    std::unordered_map<int64_t, std::string> further;
    {
        auto query = gem::SQLQuery::prepare(connection,
                                            "SELECT belongToRID, value FROM BadKeyValue WHERE flag = 1 ORDER BY rid",
                                            false);
        if (!query) return nullptr;
        sqlite3_stmt* s = query->statement();
        while (query->next()) {
            int64_t owner = 0;
            const char* bytes = nullptr;
            size_t size = 0;
            if (!integerColumn(s, 0, owner) || !fieldBytes(s, 1, bytes, size)) continue;
            appendFolded(further[owner], bytes, size);
        }
    }
    if (!haveCopyFunction(connection->handle())) return nullptr;
    // The table itself, never an index, is read, so in row id order, which
    // the copy's rows keep (the builder checks it rather than trust the plan).
    auto query = gem::SQLQuery::prepare(connection,
                                        std::string("SELECT ") + kCopyFunction +
                                            "(?, rid, folderRID, pinYinName, name, jianPinName, email) FROM "
                                            "Contact NOT INDEXED",
                                        false);
    if (!query) return nullptr;
    CopyBuilder builder;
    builder.copy = copy.get();
    builder.further = &further;
    sqlite3_bind_pointer(query->statement(), 1, &builder, kBuilderPointer, nullptr);
    const uint64_t failures = connection->statementFailures();
    query->next();
    if (connection->statementFailures() != failures || !builder.ordered) return nullptr;
    // Offsets are 32 bits: a copy that would outgrow them is not kept.
    for (const auto& [rid, folder] : copy->folders) {
        if (folder.text.size() > UINT32_MAX) return nullptr;
    }
    return copy;
}

// The stamp, or nothing when the table or any of its triggers is missing
// (the copy could then go stale unseen). The look at the schema comes
// first: a statement naming a missing table would not even compile.
std::optional<int64_t> readStamp(const std::shared_ptr<gem::ReadConnection>& connection) {
    static const std::string* const schemaSql = [] {
        std::string names;
        for (const auto& trigger : ContactPersistentService::kSearchStampTriggers) {
            names += std::string(names.empty() ? "'" : ", '") + trigger.name + "'";
        }
        return new std::string(
            "SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = 'ContactSearchStamp') OR (type = "
            "'trigger' AND name IN (" + names + "))");
    }();
    constexpr auto kParts = std::size(ContactPersistentService::kSearchStampTriggers) + 1;
    auto schema = gem::SQLQuery::prepare(connection, *schemaSql, true);
    // Each kept statement is reset once read: one left on its row would hold
    // the connection's read transaction open after the job.
    if (!schema) return std::nullopt;
    const bool complete = schema->next() && schema->int64ValueAtIndex(0) == static_cast<int64_t>(kParts);
    schema->reset();
    if (!complete) return std::nullopt;
    auto query = gem::SQLQuery::prepare(connection, "SELECT stamp FROM ContactSearchStamp WHERE id = 1", true);
    if (!query) return std::nullopt;
    std::optional<int64_t> stamp;
    if (query->next()) stamp = query->int64ValueAtIndex(0);
    query->reset();
    return stamp;
}

// Per database: the copy last made, and the stamp a copy is being made at
// (one making at a time; a search meanwhile queries).
struct Kept {
    std::weak_ptr<gem::Context> database;
    std::shared_ptr<const Copy> copy;
    std::optional<int64_t> making;
};

struct Copies {
    std::mutex lock;
    std::vector<Kept> byDatabase;
};

Copies& copies() {
    static auto* const kept = new Copies();
    return *kept;
}

// The entry of `context`, made when missing; under the lock. A database
// closed since takes its copy with it.
Kept& keptFor(Copies& all, const std::shared_ptr<gem::Context>& context) {
    std::erase_if(all.byDatabase, [](const Kept& entry) { return entry.database.expired(); });
    for (auto& entry : all.byDatabase) {
        if (entry.database.lock() == context) return entry;
    }
    all.byDatabase.push_back(Kept{context, nullptr, std::nullopt});
    return all.byDatabase.back();
}

std::shared_ptr<const Copy> copyAt(const std::shared_ptr<gem::ReadConnection>& connection, int64_t stamp) {
    const auto context = connection->getContext();
    if (!context) return nullptr;
    auto& all = copies();
    std::lock_guard<std::mutex> hold(all.lock);
    const Kept& entry = keptFor(all, context);
    return entry.copy && entry.copy->stamp == stamp ? entry.copy : nullptr;
}


// The first place of `needle` (not empty) in `text`, or nullptr: memmem's
// answer. A folder's text is megabytes and most searches are one to three
// letters, which memmem walks a byte at a time; sixteen places at once are
// tested for the needle's first and last byte, and only where both are
// found is the rest compared.
const char* findBytes(const char* text, size_t size, const std::string& needle) {
    const size_t length = needle.size();
    if (length > size) return nullptr;
    size_t at = 0;
#if defined(__SSE2__)
    if (length >= 2) {
        const __m128i first = _mm_set1_epi8(needle[0]);
        const __m128i last = _mm_set1_epi8(needle[length - 1]);
        // Both loads stay inside the text: the second ends at at + length + 14.
        for (; at + length + 15 <= size; at += 16) {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + length - 1));
            auto candidates = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, last))));
            while (candidates) {
                const size_t place = at + static_cast<size_t>(__builtin_ctz(candidates));
                if (std::memcmp(text + place + 1, needle.data() + 1, length - 2) == 0) return text + place;
                candidates &= candidates - 1;
            }
        }
    }
#endif
    return static_cast<const char*>(memmem(text + at, size - at, needle.data(), length));
}

void findInFolder(const FolderText& folder, const std::string& keyword, int32_t scope, std::vector<int64_t>& hits) {
    const size_t rows = folder.rids.size();
    if (keyword.empty()) {
        for (size_t row = 0; row < rows; ++row) {
            if (folder.present[row] & scope) hits.push_back(folder.rids[row]);
        }
        return;
    }
    const bool anyField = (scope & kIndexedScope) == kIndexedScope;
    const char* text = folder.text.data();
    const size_t size = folder.text.size();
    auto rowEnd = [&](size_t row) { return row + 1 < rows ? folder.starts[row + 1] : size; };
    size_t at = 0;
    size_t row = 0;
    while (at < size) {
        const char* found = findBytes(text + at, size - at, keyword);
        if (!found) break;
        const auto offset = static_cast<size_t>(found - text);
        // The last row starting at or before the hit; hits only move on.
        row = static_cast<size_t>(std::upper_bound(folder.starts.begin() + static_cast<std::ptrdiff_t>(row),
                                                   folder.starts.end(), offset) -
                                  folder.starts.begin()) -
              1;
        bool inScope = anyField;
        if (!inScope) {
            const auto field = std::count(text + folder.starts[row], text + offset, '\0');
            inScope = (scope & (field < 4 ? kFieldBits[field] : kFurtherBit)) != 0;
        }
        if (inScope) {
            hits.push_back(folder.rids[row]);
            at = rowEnd(row);
        } else {
            at = offset + 1;
        }
    }
}

}  // namespace

bool Matchable(const std::string& lowered) {
    if (lowered.size() > kLongestMatchedKeyword) return false;
    for (unsigned char ch : lowered) {
        if (ch == 0 || ch >= 0x80 || ch == '%' || ch == '_') return false;
    }
    return true;
}

std::optional<std::vector<int64_t>> Find(const std::shared_ptr<gem::ReadConnection>& connection,
                                         const std::vector<uint64_t>& folderRIDs, const std::string& lowered,
                                         int32_t scope, int64_t* stamp) {
    if (!connection || !Matchable(lowered)) return std::nullopt;
    const auto present = readStamp(connection);
    if (!present) return std::nullopt;
    const auto copy = copyAt(connection, *present);
    if (!copy) return std::nullopt;
    if (stamp) *stamp = *present;
    std::vector<int64_t> hits;
    std::vector<int64_t> searched;
    for (uint64_t folderRID : folderRIDs) {
        // A folder's row id is bound as the same 64 bits, signed.
        const auto rid = static_cast<int64_t>(folderRID);
        if (std::find(searched.begin(), searched.end(), rid) != searched.end()) continue;
        searched.push_back(rid);
        const auto folder = copy->folders.find(rid);
        if (folder == copy->folders.end()) continue;
        // Each folder's hits rise; merged, they rise as the table's rows do.
        const auto middle = static_cast<std::ptrdiff_t>(hits.size());
        findInFolder(folder->second, lowered, scope, hits);
        std::inplace_merge(hits.begin(), hits.begin() + middle, hits.end());
    }
    return hits;
}

std::optional<int64_t> Stamp(const std::shared_ptr<gem::ReadConnection>& connection) {
    if (!connection) return std::nullopt;
    return readStamp(connection);
}

void Refresh(const std::shared_ptr<gem::ReadConnection>& connection) {
    if (!connection) return;
    const auto context = connection->getContext();
    if (!context) return;
    // The stamp and the rows copied from one state of the tables.
    const ReadTransaction transaction(connection->handle());
    const auto stamp = readStamp(connection);
    if (!stamp) return;
    auto& all = copies();
    {
        std::lock_guard<std::mutex> hold(all.lock);
        Kept& entry = keptFor(all, context);
        if ((entry.copy && entry.copy->stamp == *stamp) || entry.making) return;
        entry.making = *stamp;
    }
    // Made outside the lock: searches of other databases need not wait.
    auto copy = build(connection, *stamp);
    std::lock_guard<std::mutex> hold(all.lock);
    Kept& entry = keptFor(all, context);
    entry.making.reset();
    if (copy) entry.copy = std::move(copy);
}

}  // namespace wan::contact_keyword_index
