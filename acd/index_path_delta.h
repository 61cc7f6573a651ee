// Index paths and the description of one change of a list model.
//
// An index path is one machine word: the section in the upper and the row in
// the lower 32 bits, so index paths sort by section, then row. A change is
// five flat lists; there is no list of moves: a model that reorders an object
// reports its old index path as removed and its new one as inserted.
#pragma once

#include <cstdint>
#include <vector>

using ACDIP = uint64_t;

// All 64 bits set: no index path.
inline constexpr ACDIP kInvalidACDIP = ~ACDIP{0};

inline constexpr ACDIP makeACDIP(uint32_t section, uint32_t row) {
    return (static_cast<ACDIP>(section) << 32) | row;
}
inline constexpr uint32_t sectionOfACDIP(ACDIP ip) { return static_cast<uint32_t>(ip >> 32); }
inline constexpr uint32_t rowOfACDIP(ACDIP ip) { return static_cast<uint32_t>(ip); }

// The sender owns the delta for the whole notification sequence of one
// change and passes the same object to the will- and the did-notification;
// a receiver that needs it later copies it.
struct IndexPathDelta {
    // Objects whose content changed in place, by their index paths before
    // the change.
    std::vector<ACDIP> updated;
    // Objects that go away, by their index paths before the change.
    std::vector<ACDIP> removed;
    // Objects that arrive, by their index paths after the change.
    std::vector<ACDIP> inserted;
    // Sections that go away, numbered as before the change.
    std::vector<uint32_t> removedSections;
    // Sections that arrive, numbered as after the change.
    std::vector<uint32_t> insertedSections;

    bool empty() const {
        return updated.empty() && removed.empty() && inserted.empty() && removedSections.empty() &&
               insertedSections.empty();
    }
};
