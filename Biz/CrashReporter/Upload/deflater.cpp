/*
 * Hands out one of two zlib states per thread, because a reset keeps the format a state was
 * created with.
 */
#include "Biz/CrashReporter/Upload/deflater.h"

namespace biz::upload {

namespace {

struct Stream {
    z_stream z{};
    bool ready = false;
    ~Stream() {
        // Only a state that deflateInit2 has set up holds memory to release.
        if (ready) deflateEnd(&z);
    }
};

}  // namespace

z_stream* threadDeflater(int windowBits) {
    thread_local Stream zlib;
    thread_local Stream gzip;
    Stream& stream = windowBits > MAX_WBITS ? gzip : zlib;
    if (!stream.ready) {
        stream.z = z_stream{};
        if (deflateInit2(&stream.z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            return nullptr;
        }
        stream.ready = true;
        return &stream.z;
    }
    return deflateReset(&stream.z) == Z_OK ? &stream.z : nullptr;
}

}  // namespace biz::upload
