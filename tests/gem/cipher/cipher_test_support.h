#pragma once

// Helpers of the page-cipher tests. The decoder here is independent of the
// cipher's own code: it uses OpenSSL's AES-128-ECB and the documented file
// layout only, so a fault shared by the VFS's encoder and decoder cannot
// hide behind itself.

#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cipher_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline bool contains(const Bytes& haystack, const std::string& needle) {
    if (needle.empty() || haystack.size() < needle.size()) return false;
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The AES key a key of any length stands for: the first 16 bytes, filled
// with the documented fill byte.
inline Bytes aesKey(const std::string& key, std::uint8_t fill) {
    Bytes k(16, fill);
    std::memcpy(k.data(), key.data(), std::min<std::size_t>(16, key.size()));
    return k;
}

inline void ecb(bool encrypt, const Bytes& key, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0), 1);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int len = 0;
    ASSERT_EQ(EVP_CipherUpdate(ctx, out, &len, in, static_cast<int>(n)), 1);
    ASSERT_EQ(static_cast<std::size_t>(len), n);
    EVP_CIPHER_CTX_free(ctx);
}

inline std::size_t pageSizeOf(const Bytes& file) {
    const unsigned raw = (unsigned{file[16]} << 8) | file[17];
    return raw == 1 ? 65536 : raw;
}

// Decrypts one page image as laid out on disk.
inline Bytes decodePage(const Bytes& key, const std::uint8_t* disk, std::size_t page_size, bool page1) {
    Bytes plain(page_size);
    if (!page1) {
        ecb(false, key, disk, plain.data(), page_size);
        return plain;
    }
    static const char kMagic[16] = "SQLite format 3";
    Bytes block(16);
    std::memcpy(block.data(), disk + 8, 8);  // first half of E(plain[16..32))
    std::memcpy(block.data() + 8, disk + 24, 8);
    std::memcpy(plain.data(), kMagic, 16);
    ecb(false, key, block.data(), plain.data() + 16, 16);
    ecb(false, key, disk + 32, plain.data() + 32, page_size - 32);
    return plain;
}

// Turns an encrypted database file into the plain file stock SQLite reads.
inline Bytes decodeDatabase(const Bytes& file, const Bytes& key) {
    const std::size_t page_size = pageSizeOf(file);
    Bytes plain;
    for (std::size_t off = 0; off + page_size <= file.size(); off += page_size) {
        const Bytes page = decodePage(key, file.data() + off, page_size, off == 0);
        plain.insert(plain.end(), page.begin(), page.end());
    }
    return plain;
}

// Result rows of a query, as text.
inline std::vector<std::string> rows(sqlite3* db, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        out.push_back(std::string("error: ") + sqlite3_errmsg(db));
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char* t = sqlite3_column_text(stmt, i);
            row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        out.push_back(row);
    }
    if (rc != SQLITE_DONE) out.push_back(std::string("error: ") + sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return out;
}

inline int exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// A connection closed when it goes out of scope.
class Db {
public:
    Db() = default;
    explicit Db(const std::string& path, const char* vfs = nullptr,
                int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        open_rc_ = sqlite3_open_v2(path.c_str(), &db_, flags, vfs);
    }
    ~Db() { close(); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    void close() {
        if (db_ != nullptr) sqlite3_close(db_);
        db_ = nullptr;
    }
    sqlite3* get() const { return db_; }
    operator sqlite3*() const { return db_; }
    int openResult() const { return open_rc_; }

private:
    sqlite3* db_ = nullptr;
    int open_rc_ = SQLITE_OK;
};

}  // namespace cipher_test
