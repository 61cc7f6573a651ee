// Writes the seed inputs of push_frame_parser_fuzz into the folder given as
// the only argument: 8 bytes that choose the chunking, then a push stream
// (data frames with empty pieces, lengths of one to five bytes, ignored
// kinds, each kind of end, an oversized length).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string lengthField(uint64_t length) {
    std::string out;
    do {
        uint8_t group = static_cast<uint8_t>(length & 0x7F);
        length >>= 7;
        if (length) group |= 0x80;
        out.push_back(static_cast<char>(group));
    } while (length);
    return out;
}

std::string frame(int kind, int code, const std::string& payload) {
    return std::string(1, static_cast<char>((kind << 4) | code)) + lengthField(payload.size()) + payload;
}

std::string raw(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out.push_back(static_cast<char>(v));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string lines = frame(10, 0, "{\"resultCode\":200}\r\n\r\nb\r\nc") + frame(10, 0, "");
    const std::vector<std::string> streams = {
        frame(1, 0, "") + lines + frame(2, 0, ""),
        frame(1, 0, "") + frame(5, 3, "ignored") + lines + frame(1, 1, ""),
        lines + frame(1, 2, "") + lines,
        lines + frame(1, 9, "") ,
        frame(3, 0, "x") + lines,
        frame(10, 0, std::string(200, 'y') + "\r\n" + std::string(16384, 'z')) + frame(0, 0, "abc"),
        raw({0xA0, 0x85, 0x80, 0x80, 0x00}) + "a\r\nbc" + lines,
        raw({0xA0, 0x81, 0x80, 0x40}) + "oversized",
        raw({0xA0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}) + lines,
    };
    int n = 0;
    for (const std::string& stream : streams) {
        for (const uint64_t chunking : {0x0123456789ABCDEFull, 0x1ull}) {
            const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(&chunking), sizeof chunking);
            out << stream;
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
