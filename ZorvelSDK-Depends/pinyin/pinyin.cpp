#include "ZorvelSDK-Depends/pinyin/pinyin.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ZorvelSDK-Depends/pinyin/pinyin_table.h"

namespace {

// Any slot value of kPinyinSyllableCount or more means "no syllable".
constexpr std::uint16_t kNoSyllable = 0xFFFF;
static_assert(kPinyinSyllableCount < kNoSyllable);

// The lowest and highest code unit listed anywhere in the table; computed by
// the first conversion of the process and kept.
std::once_flag boundsFlag;
std::uint32_t cacheFloor = 0xFFFFFFFFu;
std::uint32_t cacheCeil = 0;

void computeBounds() {
    for (const auto& entry : pinyinTable) {
        for (const wchar_t* unit = entry.characters; *unit; ++unit) {
            const auto u = static_cast<std::uint32_t>(*unit) & 0xFFFFu;
            if (u < cacheFloor) cacheFloor = u;
            if (u > cacheCeil) cacheCeil = u;
        }
    }
}

// One slot per code unit from cacheFloor to cacheCeil, holding the index of
// the unit's syllable: the lookup is one array read.
struct Cache {
    std::uint32_t floor = 0;
    std::uint32_t ceil = 0;
    std::vector<std::uint16_t> slots;
    std::array<std::uint8_t, kPinyinSyllableCount> name_lengths{};
};

Cache* buildCacheData() {
    std::call_once(boundsFlag, computeBounds);
    auto* cache = new Cache();
    cache->floor = cacheFloor;
    cache->ceil = cacheCeil;
    cache->slots.assign(cacheCeil >= cacheFloor ? cacheCeil - cacheFloor + 1 : 0, kNoSyllable);
    for (std::size_t i = 0; i < kPinyinSyllableCount; ++i) {
        cache->name_lengths[i] = static_cast<std::uint8_t>(std::strlen(pinyinTable[i].name));
        for (const wchar_t* unit = pinyinTable[i].characters; *unit; ++unit) {
            const auto u = static_cast<std::uint32_t>(*unit) & 0xFFFFu;
            cache->slots[u - cache->floor] = static_cast<std::uint16_t>(i);
        }
    }
    return cache;
}

// The cache is shared by all threads. Conversions only read it; clearCache
// may free it only once no conversion still reads it. Each converting thread
// announces the cache it reads in a slot of its own (a hazard pointer), so
// conversions on many threads never write a shared cache line, and
// clearCache, after unpublishing the cache, waits until no slot names it.
std::atomic<const Cache*> currentCache{nullptr};
std::mutex cacheMutex;  // serialises building and freeing

struct alignas(64) ReaderSlot {
    std::atomic<const Cache*> in_use{nullptr};
    std::atomic<bool> taken{false};
};

// The slots of every thread that converted; a slot is reused once its thread
// has ended. Never freed, so that threads ending during process exit still
// find it.
class ReaderRegistry {
public:
    ReaderSlot* acquire() {
        std::lock_guard lock(mutex_);
        for (auto* slot : slots_) {
            if (!slot->taken.load(std::memory_order_acquire)) {
                slot->taken.store(true, std::memory_order_relaxed);
                return slot;
            }
        }
        slots_.push_back(new ReaderSlot());
        slots_.back()->taken.store(true, std::memory_order_relaxed);
        return slots_.back();
    }

    void release(ReaderSlot* slot) { slot->taken.store(false, std::memory_order_release); }

    template <class F>
    void forEach(F&& f) {
        std::lock_guard lock(mutex_);
        for (auto* slot : slots_) f(*slot);
    }

private:
    std::mutex mutex_;
    std::vector<ReaderSlot*> slots_;
};

ReaderRegistry& registry() {
    static ReaderRegistry* const instance = new ReaderRegistry();
    return *instance;
}

struct ThreadReader {
    ReaderSlot* slot = registry().acquire();
    ~ThreadReader() { registry().release(slot); }
};

ReaderSlot& threadSlot() {
    thread_local ThreadReader reader;
    return *reader.slot;
}

const Cache* publishedOrBuiltCache() {
    std::lock_guard lock(cacheMutex);
    if (const Cache* cache = currentCache.load(std::memory_order_acquire)) return cache;
    const Cache* cache = buildCacheData();
    currentCache.store(cache, std::memory_order_release);
    return cache;
}

// Holds the cache for one conversion.
class CacheReader {
public:
    CacheReader() : slot_(threadSlot()) {
        for (;;) {
            const Cache* cache = currentCache.load(std::memory_order_acquire);
            if (!cache) cache = publishedOrBuiltCache();
            slot_.in_use.store(cache, std::memory_order_seq_cst);
            // Still published after the announcement: clearCache cannot have
            // passed this slot yet, so it waits for this conversion.
            if (currentCache.load(std::memory_order_seq_cst) == cache) {
                cache_ = cache;
                return;
            }
            slot_.in_use.store(nullptr, std::memory_order_release);
        }
    }
    ~CacheReader() { slot_.in_use.store(nullptr, std::memory_order_release); }
    CacheReader(const CacheReader&) = delete;
    CacheReader& operator=(const CacheReader&) = delete;

    const Cache& cache() const { return *cache_; }

private:
    ReaderSlot& slot_;
    const Cache* cache_ = nullptr;
};

// A character from U+0080 to U+00FE passes through unchanged, case kept,
// as an ASCII one does, but as its UTF-8 bytes rather than the one byte of
// its value: a lone byte from 0x80 up is no UTF-8, and every text of the
// program (the stored name keys among them) is.
void appendLatin1(std::string& out, std::uint32_t u) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
}

template <bool kInitials>
std::string convert(const std::wstring& text) {
    std::string out;
    if (text.empty()) return out;
    out.reserve(text.size() * (kInitials ? 1 : 4));
    CacheReader reader;
    const Cache& cache = reader.cache();

    const auto appendUnit = [&](std::uint32_t u) {
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u <= 254) {
            appendLatin1(out, u);
        } else if (u > cache.ceil) {
            // Beyond the table's range: dropped.
        } else if (u < cache.floor) {
            out.push_back('#');
        } else if (const auto index = cache.slots[u - cache.floor]; index >= kPinyinSyllableCount) {
            out.push_back('#');
        } else if (kInitials) {
            out.push_back(pinyinTable[index].name[0]);
        } else {
            out.append(pinyinTable[index].name, cache.name_lengths[index]);
        }
    };

    for (const wchar_t element : text) {
        std::uint32_t u = static_cast<std::uint32_t>(element);
        if (u > 0x10FFFF) continue;  // not a character at all
        if (u > 0xFFFF) {
            // A whole code point where a UTF-16 unit was expected: read it as
            // its two surrogates, so both forms of a text convert alike.
            u -= 0x10000;
            appendUnit(0xD800 + (u >> 10));
            appendUnit(0xDC00 + (u & 0x3FF));
            continue;
        }
        appendUnit(u);
    }
    return out;
}

}  // namespace

std::string pinYinConvert(const std::wstring& text) { return convert<false>(text); }

std::string jianPinConvert(const std::wstring& text) { return convert<true>(text); }

void clearCache() {
    std::lock_guard lock(cacheMutex);
    const Cache* old = currentCache.exchange(nullptr, std::memory_order_seq_cst);
    if (!old) return;
    // A conversion that announced `old` before the exchange may still be
    // reading it; conversions are short (one array read per character), so
    // this wait is brief. New conversions see no cache and wait for the mutex
    // to build the next one.
    registry().forEach([old](ReaderSlot& slot) {
        while (slot.in_use.load(std::memory_order_seq_cst) == old) std::this_thread::yield();
    });
    delete old;
}
