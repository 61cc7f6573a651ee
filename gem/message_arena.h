// A protobuf arena whose first block is on the caller's stack.
//
// A BLOB column is decoded by parsing its message and taking the values out
// of it; the message is gone right after. Parsed on the heap, each nested
// message, repeated field and text of it is an allocation of its own, freed
// a moment later. On this arena they are carved from the stack block (a
// message too large for it spills into heap blocks of the arena's own), and
// the texts moved out of it keep their buffers, which are the ordinary
// heap's. One thread; the arena and everything made on it end together.
#pragma once

#include <google/protobuf/arena.h>

#include <cstddef>

namespace gem {

class MessageArena {
public:
    MessageArena() : arena_(options(first_)) {}
    MessageArena(const MessageArena&) = delete;
    MessageArena& operator=(const MessageArena&) = delete;

    template <class Message>
    Message* make() {
        return google::protobuf::Arena::CreateMessage<Message>(&arena_);
    }

private:
    // Room for an event with a few attendees; more spill over.
    static constexpr size_t kFirstBlock = 2048;

    static google::protobuf::ArenaOptions options(char* first) {
        google::protobuf::ArenaOptions options;
        options.initial_block = first;
        options.initial_block_size = kFirstBlock;
        return options;
    }

    alignas(std::max_align_t) char first_[kFirstBlock];
    google::protobuf::Arena arena_;
};

}  // namespace gem
