// One zlib deflate state per thread and stream format, reset between uses,
// so that packing an event neither allocates nor faults in zlib's ~270 KiB
// of state each time. A state never leaves the thread that made it.
#pragma once

#include <zlib.h>

namespace biz::upload {

// The calling thread's stream for `windowBits` (MAX_WBITS: zlib, MAX_WBITS
// + 16: gzip) at the default level, memory level and strategy, reset and
// ready for new input; null when zlib cannot make one. It stays this
// thread's: the next call with the same format resets it again.
z_stream* threadDeflater(int windowBits);

}  // namespace biz::upload
