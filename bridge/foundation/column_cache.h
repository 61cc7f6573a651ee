// `bridge::ColumnCache`: what a record wrapper's getters have already
// converted, shared by every copy of the wrapper. A list cell reads the same
// texts of the same row on each paint; converting UTF-8 to `QString` (an
// allocation and a decode each time) was most of what a read through the
// bridge cost.
//
// Each entry remembers what it was converted from: a text is reused while
// the core's text still equals it, an object while the core still holds
// the same object, so a row the core changes in place reads its new values.
// Entries are published lock-free and never freed before the cache, so
// copies of one wrapper may be read on several threads at once, and a text
// is answered by reference: it lives as long as the cache.
#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace bridge {

class ColumnCache {
public:
    ColumnCache(const ColumnCache&) = delete;
    ColumnCache& operator=(const ColumnCache&) = delete;

    // The text of a null wrapper: empty, not null. A column's text reads as
    // `columnToQString` gives it (border.h).
    static const QString& emptyText();

    // Sources up to this many bytes are kept in the entry itself.
    static constexpr size_t kShortSource = 48;

    struct Entry {
        // What the text was converted from: a read compares the core's text
        // with it, the short ones without leaving the entry.
        size_t sourceSize = 0;
        char shortSource[kShortSource];
        std::string longSource;
        const void* object = nullptr;
        QString text;
        QVariant value;  // holds the object's wrapper, so the object outlives the entry
        Entry* retired = nullptr;
    };
    using Slot = std::atomic<const Entry*>;

protected:
    ColumnCache(Slot* storage, size_t count) : slots_(storage), count_(count) {}
    // The derived cache's destructor calls it while its slots still exist.
    void release();

    const QString& textIn(const Slot& at, size_t slot, const std::string& source) const {
        const Entry* seen = at.load(std::memory_order_acquire);
        if (seen && sameSource(*seen, source)) return seen->text;
        return publishText(slot, seen, source);
    }

    template <class Make>
    QVariant objectIn(const Slot& at, size_t slot, const void* source, Make&& make) const {
        const Entry* seen = at.load(std::memory_order_acquire);
        if (seen && seen->object == source) return seen->value;
        QVariant made = make();
        if (!made.isValid()) return made;
        return publishObject(slot, seen, source, std::move(made));
    }

private:
    // Column texts are short: compared in place, word by word, rather than
    // through a library call for each read.
    static bool sameSource(const Entry& entry, const std::string& source) {
        const size_t n = source.size();
        if (n != entry.sourceSize) return false;
        const char* x = n <= kShortSource ? entry.shortSource : entry.longSource.data();
        const char* y = source.data();
        if (n > 64) return std::memcmp(x, y, n) == 0;
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t u;
            uint64_t v;
            std::memcpy(&u, x + i, 8);
            std::memcpy(&v, y + i, 8);
            if (u != v) return false;
        }
        for (; i < n; ++i) {
            if (x[i] != y[i]) return false;
        }
        return true;
    }

    const QString& publishText(size_t slot, const Entry* seen, const std::string& source) const;
    QVariant publishObject(size_t slot, const Entry* seen, const void* source, QVariant value) const;
    // False when another reader published first; `made` is then the
    // caller's still.
    bool publish(size_t slot, const Entry* seen, Entry* made) const;
    // Keeps an entry until the cache goes, for readers that may hold it.
    void retire(Entry* entry) const;

    Slot* const slots_;
    const size_t count_;
    // Entries replaced while readers may still hold them.
    mutable std::atomic<Entry*> retired_{nullptr};
};

template <size_t N>
struct ColumnSlotsOf {
    std::array<ColumnCache::Slot, N> storage{};
};

// The slots come first (a base made before the cache), so that the cache
// is given storage that already exists; a read finds its slot at a fixed
// place in the cache, without going through the base's pointer.
template <size_t N>
class ColumnCacheOf final : private ColumnSlotsOf<N>, public ColumnCache {
public:
    ColumnCacheOf() : ColumnSlotsOf<N>(), ColumnCache(this->storage.data(), N) {}
    ~ColumnCacheOf() { release(); }

    const QString& text(size_t slot, const std::string& source) const {
        return textIn(this->storage[slot], slot, source);
    }

    // `make()` gives the object's wrapper; an invalid one is not kept, so a
    // class registered later is seen.
    template <class Make>
    QVariant object(size_t slot, const void* source, Make&& make) const {
        return objectIn(this->storage[slot], slot, source, std::forward<Make>(make));
    }
};

}  // namespace bridge
