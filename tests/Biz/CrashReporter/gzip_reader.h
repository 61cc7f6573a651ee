// Reads back what the crash reports are packed as: gzip, and gzip in
// Base64 (an event's argument).
#pragma once

#include <zlib.h>

#include <QByteArray>
#include <string>

namespace quenrak::test {

inline std::string gunzip(const std::string& packed) {
    std::string out(1 << 22, '\0');
    z_stream s{};
    inflateInit2(&s, 15 + 16);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    s.avail_in = static_cast<uInt>(packed.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&s, Z_FINISH);
    out.resize(s.total_out);
    inflateEnd(&s);
    return rc == Z_STREAM_END ? out : "<bad gzip>";
}

inline std::string decodeArg(const std::string& arg) {
    return gunzip(QByteArray::fromBase64(QByteArray::fromStdString(arg)).toStdString());
}

}  // namespace quenrak::test
