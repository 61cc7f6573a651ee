#include "gem/cipher/cipher_vfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "gem/cipher/page_cipher.h"

namespace gem::cipher_vfs {
namespace {

enum class Kind { kMain, kWal, kJournal, kOther };

constexpr int kMinPage = 512;
constexpr int kMaxPage = 65536;
constexpr std::int64_t kWalHeader = 32;
constexpr std::int64_t kFrameHeader = 24;

bool isPageSize(std::int64_t n) { return n >= kMinPage && n <= kMaxPage && (n & (n - 1)) == 0; }

std::uint32_t be32(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// The page that holds SQLite's lock bytes is never a real page; the journal
// uses its number to tag the super-journal name.
std::uint32_t lockBytePage(std::int64_t page_size) {
    return static_cast<std::uint32_t>(0x40000000 / page_size) + 1;
}

// Shared by a main database file and its WAL and journal.
struct Slot {
    std::mutex mutex;
    std::shared_ptr<const PageCodec> codec;

    std::shared_ptr<const PageCodec> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return codec;
    }
    void set(std::shared_ptr<const PageCodec> c) {
        std::lock_guard<std::mutex> lock(mutex);
        codec = std::move(c);
    }
};

struct FileState {
    Kind kind = Kind::kOther;
    std::shared_ptr<Slot> slot;
    const char* name = nullptr;  // owned by SQLite, valid until close
    std::string path;            // main files: for the open-handle count
    int flags = 0;
    int lock = SQLITE_LOCK_NONE;
    bool broken = false;
    // Page 1 did not decrypt under the key, or an encrypted file was read
    // without one: the file is fine, the key is not.
    std::atomic<bool> key_rejected{false};
    // Encrypted copies are built here: one buffer per handle, grown on use
    // to the largest page or WAL frame seen, never allocated per page. Every
    // read connection holds its own handles, so a buffer sized for the
    // largest possible page would keep 64 KiB each for 4 KiB pages.
    std::vector<std::uint8_t> buffer;
    // WAL: the last frame header written through this handle.
    std::int64_t frame_header_offset = -1;
    std::uint32_t frame_pgno = 0;
    // Journal: the last page-number field seen, and where the last page
    // image ended (its checksum follows there).
    std::int64_t pgno_offset = -1;
    std::uint32_t pgno = 0;
    std::int64_t data_end = -1;

    std::uint8_t* scratch(std::int64_t size) {
        if (buffer.size() < static_cast<std::size_t>(size)) buffer.resize(static_cast<std::size_t>(size));
        return buffer.data();
    }
};

struct CipherFile {
    sqlite3_file base;
    FileState* state;
};

constexpr std::size_t kRealOffset = (sizeof(CipherFile) + 15) & ~std::size_t{15};

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kRealOffset);
}
FileState* stateOf(sqlite3_file* f) { return reinterpret_cast<CipherFile*>(f)->state; }

struct Registry {
    std::mutex mutex;
    // Keyed by the file-name pointer SQLite hands to xOpen: a pager's WAL
    // and journal names live in the same allocation as its database name,
    // and sqlite3_filename_database() leads back to that exact pointer.
    std::unordered_map<const char*, std::weak_ptr<Slot>> slots;
    std::unordered_map<std::string, int> open_counts;
    std::unordered_map<std::string, std::shared_ptr<const PageCodec>> pending;
};

Registry& registry() {
    static Registry* r = new Registry;  // outlives every static destructor
    return *r;
}

sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;
extern const sqlite3_io_methods kMethods;

// ---- main database file ----

int readMain(FileState* s, sqlite3_file* real, const PageCodec& codec, void* buf, int n, sqlite3_int64 off) {
    if (isPageSize(n) && off % n == 0) {
        const int rc = real->pMethods->xRead(real, buf, n, off);
        if (rc == SQLITE_OK) {
            auto* page = static_cast<std::uint8_t*>(buf);
            const bool database_file = off == 0 && PageCodec::isPlainHeader(page);
            const bool ok = codec.decryptPage(page, n, static_cast<std::uint32_t>(off / n + 1));
            if (off == 0) s->key_rejected = database_file && !ok;
        }
        // A short read leaves zeros past the end of the file: an unwritten
        // page, which must stay zero rather than be "decrypted".
        return rc;
    }
    // Part of a page (the header read at open, the change counter): take
    // the page size from the clear bytes 16..17 and decrypt whole pages.
    std::uint8_t size_field[2];
    int rc = real->pMethods->xRead(real, size_field, 2, 16);
    if (rc != SQLITE_OK) return real->pMethods->xRead(real, buf, n, off);
    const unsigned raw = (unsigned{size_field[0]} << 8) | size_field[1];
    const std::int64_t page_size = raw == 1 ? 65536 : raw;
    if (!isPageSize(page_size)) return real->pMethods->xRead(real, buf, n, off);
    std::uint8_t* page = s->scratch(page_size);
    auto* out = static_cast<std::uint8_t*>(buf);
    std::int64_t pos = off;
    const std::int64_t end = off + n;
    int result = SQLITE_OK;
    while (pos < end) {
        const std::int64_t first = pos / page_size * page_size;
        rc = real->pMethods->xRead(real, page, static_cast<int>(page_size), first);
        if (rc == SQLITE_OK) {
            const bool database_file = first == 0 && PageCodec::isPlainHeader(page);
            const bool ok = codec.decryptPage(page, page_size, static_cast<std::uint32_t>(first / page_size + 1));
            if (first == 0) s->key_rejected = database_file && !ok;
        } else if (rc != SQLITE_IOERR_SHORT_READ) {
            return rc;
        } else {
            result = rc;
        }
        const std::int64_t take = std::min(end, first + page_size) - pos;
        std::memcpy(out + (pos - off), page + (pos - first), static_cast<std::size_t>(take));
        pos += take;
    }
    return result;
}

int writeMain(FileState* s, sqlite3_file* real, const PageCodec& codec, const void* buf, int n,
              sqlite3_int64 off) {
    if (!(isPageSize(n) && off % n == 0)) {
        // SQLite writes database files in whole pages only; anything else
        // could not be encrypted block-aligned, so refuse it loudly.
        return SQLITE_IOERR_WRITE;
    }
    std::uint8_t* out = s->scratch(n);
    codec.encryptPage(static_cast<const std::uint8_t*>(buf), out, n, static_cast<std::uint32_t>(off / n + 1));
    return real->pMethods->xWrite(real, out, n, off);
}

// ---- write-ahead log ----

bool isFrameData(std::int64_t n, std::int64_t off) {
    return isPageSize(n) && off >= kWalHeader + kFrameHeader && (off - kWalHeader) % (kFrameHeader + n) == kFrameHeader;
}
bool isWholeFrame(std::int64_t n, std::int64_t off) {
    return n > kFrameHeader && isPageSize(n - kFrameHeader) && off >= kWalHeader && (off - kWalHeader) % n == 0;
}

int framePgno(FileState* s, sqlite3_file* real, std::int64_t data_offset, std::uint32_t* pgno) {
    if (s->frame_header_offset == data_offset - kFrameHeader) {
        *pgno = s->frame_pgno;
        return SQLITE_OK;
    }
    std::uint8_t field[4];
    const int rc = real->pMethods->xRead(real, field, 4, data_offset - kFrameHeader);
    if (rc != SQLITE_OK) return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_READ : rc;
    *pgno = be32(field);
    return SQLITE_OK;
}

int readWal(FileState* s, sqlite3_file* real, const PageCodec& codec, void* buf, int n, sqlite3_int64 off) {
    auto* data = static_cast<std::uint8_t*>(buf);
    if (isFrameData(n, off)) {
        // The frame's header (for its page number) and its page in one read:
        // a read costs a system call, the copy next to it far less.
        std::uint8_t* frame = s->scratch(n + kFrameHeader);
        int rc = real->pMethods->xRead(real, frame, n + kFrameHeader, off - kFrameHeader);
        if (rc == SQLITE_OK) {
            std::memcpy(data, frame + kFrameHeader, static_cast<std::size_t>(n));
            codec.decryptPage(data, n, be32(frame));
            return rc;
        }
        if (rc != SQLITE_IOERR_SHORT_READ) return rc;
        // Past the end of the log: read the two apart so that a missing
        // header stays an error and a short page stays a short read.
        std::uint32_t pgno = 0;
        rc = framePgno(s, real, off, &pgno);
        if (rc != SQLITE_OK) return rc;
        rc = real->pMethods->xRead(real, buf, n, off);
        if (rc == SQLITE_OK) codec.decryptPage(data, n, pgno);
        return rc;
    }
    const int rc = real->pMethods->xRead(real, buf, n, off);
    if (rc == SQLITE_OK && isWholeFrame(n, off)) {
        codec.decryptPage(data + kFrameHeader, n - kFrameHeader, be32(data));
    }
    return rc;
}

int writeWal(FileState* s, sqlite3_file* real, const PageCodec& codec, const void* buf, int n,
             sqlite3_int64 off) {
    const auto* in = static_cast<const std::uint8_t*>(buf);
    if (isFrameData(n, off)) {
        std::uint32_t pgno = 0;
        const int rc = framePgno(s, real, off, &pgno);
        if (rc != SQLITE_OK) return rc;
        std::uint8_t* out = s->scratch(n);
        codec.encryptPage(in, out, n, pgno);
        return real->pMethods->xWrite(real, out, n, off);
    }
    if (isWholeFrame(n, off)) {
        std::uint8_t* out = s->scratch(n);
        std::memcpy(out, in, kFrameHeader);
        codec.encryptPage(in + kFrameHeader, out + kFrameHeader, n - kFrameHeader, be32(in));
        return real->pMethods->xWrite(real, out, n, off);
    }
    if (n == kFrameHeader && off >= kWalHeader) {
        s->frame_header_offset = off;
        s->frame_pgno = be32(in);
    } else if (off >= kWalHeader + kFrameHeader && n > 8) {
        // A piece of a frame's page: cannot happen while the database
        // reports power-safe overwrite (frames are then never split), and
        // must not reach the disk in the clear.
        return SQLITE_IOERR_WRITE;
    }
    return real->pMethods->xWrite(real, buf, n, off);
}

// ---- rollback journal ----
// A record is the page number (4 bytes), the page (P bytes) and a checksum
// (4 bytes), each accessed on its own and in this order. A P-byte access
// right after a 4-byte access that is not a checksum is a page image.

bool isJournalPage(FileState* s, std::int64_t n, std::int64_t off) {
    return isPageSize(n) && s->pgno_offset == off - 4 && s->pgno != 0 && s->pgno != lockBytePage(n);
}

void noteJournalField(FileState* s, const void* buf, std::int64_t off) {
    if (off == s->data_end) {
        s->pgno_offset = -1;  // the checksum of the record just passed
    } else {
        s->pgno_offset = off;
        s->pgno = be32(buf);
    }
    s->data_end = -1;
}

int readJournal(FileState* s, sqlite3_file* real, const PageCodec& codec, void* buf, int n, sqlite3_int64 off) {
    if (isJournalPage(s, n, off)) {
        const std::uint32_t pgno = s->pgno;
        const int rc = real->pMethods->xRead(real, buf, n, off);
        s->pgno_offset = -1;
        s->data_end = off + n;
        if (rc == SQLITE_OK) codec.decryptPage(static_cast<std::uint8_t*>(buf), n, pgno);
        return rc;
    }
    const int rc = real->pMethods->xRead(real, buf, n, off);
    if (n == 4 && rc == SQLITE_OK) {
        noteJournalField(s, buf, off);
    } else {
        s->pgno_offset = -1;
        s->data_end = -1;
    }
    return rc;
}

int writeJournal(FileState* s, sqlite3_file* real, const PageCodec& codec, const void* buf, int n,
                 sqlite3_int64 off) {
    if (isJournalPage(s, n, off)) {
        std::uint8_t* out = s->scratch(n);
        codec.encryptPage(static_cast<const std::uint8_t*>(buf), out, n, s->pgno);
        s->pgno_offset = -1;
        s->data_end = off + n;
        return real->pMethods->xWrite(real, out, n, off);
    }
    if (n == 4) {
        noteJournalField(s, buf, off);
    } else {
        s->pgno_offset = -1;
        s->data_end = -1;
    }
    return real->pMethods->xWrite(real, buf, n, off);
}

// ---- io methods ----

std::shared_ptr<const PageCodec> codecFor(FileState* s) { return s->slot ? s->slot->get() : nullptr; }

int xClose(sqlite3_file* f) {
    FileState* s = stateOf(f);
    sqlite3_file* real = realOf(f);
    int rc = SQLITE_OK;
    if (!s->broken) rc = real->pMethods->xClose(real);
    if (s->kind == Kind::kMain) {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.slots.erase(s->name);
        auto it = r.open_counts.find(s->path);
        if (it != r.open_counts.end() && --it->second <= 0) r.open_counts.erase(it);
    }
    delete s;
    f->pMethods = nullptr;
    return rc;
}

int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    FileState* s = stateOf(f);
    if (s->broken) return SQLITE_IOERR_READ;
    sqlite3_file* real = realOf(f);
    const auto codec = codecFor(s);
    if (!codec) {
        const int rc = real->pMethods->xRead(real, buf, n, off);
        if (s->kind == Kind::kMain && off == 0 && n >= 24 && rc == SQLITE_OK) {
            static constexpr char kMagic[16] = "SQLite format 3";
            const auto* b = static_cast<const std::uint8_t*>(buf);
            s->key_rejected = std::memcmp(b, kMagic, 16) != 0 && PageCodec::isPlainHeader(b);
        }
        return rc;
    }
    switch (s->kind) {
        case Kind::kMain: return readMain(s, real, *codec, buf, n, off);
        case Kind::kWal: return readWal(s, real, *codec, buf, n, off);
        case Kind::kJournal: return readJournal(s, real, *codec, buf, n, off);
        case Kind::kOther: break;
    }
    return real->pMethods->xRead(real, buf, n, off);
}

int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    FileState* s = stateOf(f);
    if (s->broken) return SQLITE_IOERR_WRITE;
    sqlite3_file* real = realOf(f);
    const auto codec = codecFor(s);
    if (!codec) return real->pMethods->xWrite(real, buf, n, off);
    switch (s->kind) {
        case Kind::kMain: return writeMain(s, real, *codec, buf, n, off);
        case Kind::kWal: return writeWal(s, real, *codec, buf, n, off);
        case Kind::kJournal: return writeJournal(s, real, *codec, buf, n, off);
        case Kind::kOther: break;
    }
    return real->pMethods->xWrite(real, buf, n, off);
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    FileState* s = stateOf(f);
    if (s->broken) return SQLITE_IOERR_TRUNCATE;
    s->frame_header_offset = -1;
    s->pgno_offset = -1;
    s->data_end = -1;
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}

int xSync(sqlite3_file* f, int flags) {
    if (stateOf(f)->broken) return SQLITE_IOERR_FSYNC;
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    if (stateOf(f)->broken) return SQLITE_IOERR_FSTAT;
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}

int xLock(sqlite3_file* f, int level) {
    FileState* s = stateOf(f);
    if (s->broken) return SQLITE_IOERR_LOCK;
    const int rc = realOf(f)->pMethods->xLock(realOf(f), level);
    if (rc == SQLITE_OK && level > s->lock) s->lock = level;
    return rc;
}

int xUnlock(sqlite3_file* f, int level) {
    FileState* s = stateOf(f);
    if (s->broken) return level == SQLITE_LOCK_NONE ? SQLITE_OK : SQLITE_IOERR_UNLOCK;
    const int rc = realOf(f)->pMethods->xUnlock(realOf(f), level);
    if (rc == SQLITE_OK && level < s->lock) s->lock = level;
    return rc;
}

int xCheckReservedLock(sqlite3_file* f, int* out) {
    if (stateOf(f)->broken) return SQLITE_IOERR_CHECKRESERVEDLOCK;
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}

int xFileControl(sqlite3_file* f, int op, void* arg) {
    FileState* s = stateOf(f);
    if (s->broken) return SQLITE_NOTFOUND;
    sqlite3_file* real = realOf(f);
    if (op == SQLITE_FCNTL_MMAP_SIZE && s->kind == Kind::kMain && codecFor(s)) {
        // A memory map would hand SQLite the ciphertext.
        auto* limit = static_cast<sqlite3_int64*>(arg);
        if (*limit > 0) *limit = 0;
    }
    return real->pMethods->xFileControl(real, op, arg);
}

int xSectorSize(sqlite3_file* f) {
    if (stateOf(f)->broken) return 4096;
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}

int xDeviceCharacteristics(sqlite3_file* f) {
    FileState* s = stateOf(f);
    if (s->broken) return 0;
    int flags = realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
    // Keyed databases need every page image written in one piece (block
    // alignment of the cipher); power-safe overwrite keeps SQLite from
    // splitting WAL frames at sector boundaries.
    if (s->kind == Kind::kMain && codecFor(s)) flags |= SQLITE_IOCAP_POWERSAFE_OVERWRITE;
    return flags;
}

int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** pp) {
    sqlite3_file* real = realOf(f);
    if (stateOf(f)->broken || real->pMethods->iVersion < 2) return SQLITE_IOERR_SHMMAP;
    return real->pMethods->xShmMap(real, region, size, extend, pp);
}

int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    sqlite3_file* real = realOf(f);
    if (stateOf(f)->broken || real->pMethods->iVersion < 2) return SQLITE_IOERR_SHMLOCK;
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void xShmBarrier(sqlite3_file* f) {
    sqlite3_file* real = realOf(f);
    if (stateOf(f)->broken || real->pMethods->iVersion < 2) return;
    real->pMethods->xShmBarrier(real);
}

int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    sqlite3_file* real = realOf(f);
    if (stateOf(f)->broken || real->pMethods->iVersion < 2) return SQLITE_OK;
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** pp) {
    FileState* s = stateOf(f);
    sqlite3_file* real = realOf(f);
    *pp = nullptr;
    if (s->broken || real->pMethods->iVersion < 3 || codecFor(s)) return SQLITE_OK;
    return real->pMethods->xFetch(real, off, n, pp);
}

int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    sqlite3_file* real = realOf(f);
    if (stateOf(f)->broken || real->pMethods->iVersion < 3) return SQLITE_OK;
    return real->pMethods->xUnfetch(real, off, p);
}

const sqlite3_io_methods kMethods = {
    3,           xClose,      xRead,      xWrite,    xTruncate,   xSync,        xFileSize,
    xLock,       xUnlock,     xCheckReservedLock,   xFileControl, xSectorSize, xDeviceCharacteristics,
    xShmMap,     xShmLock,    xShmBarrier, xShmUnmap, xFetch,     xUnfetch,
};

// ---- vfs ----

// SQLite creates a database 0644 (less the umask) and gives its WAL, journal
// and shared-memory files the mode of the database file. A mailbox is
// private data, so a database file is made 0600 before SQLite opens it, one
// left wider by an older run is narrowed with its companions, and the folder
// of a newly made database is narrowed to 0700.
void narrow(const std::string& path, mode_t mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0777 & ~mode) != 0) ::chmod(path.c_str(), mode);
}

void keepPrivate(const char* name, int flags) {
    if (name == nullptr || name[0] == '\0' || (flags & SQLITE_OPEN_MAIN_DB) == 0) return;
    const std::string path = name;
    if ((flags & SQLITE_OPEN_CREATE) != 0 && ::access(name, F_OK) != 0) {
        const int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        const auto slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) narrow(path.substr(0, slash), 0700);
    }
    narrow(path, 0600);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) narrow(path + suffix, 0600);
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    f->pMethods = nullptr;
    sqlite3_file* real = realOf(f);
    std::memset(real, 0, static_cast<std::size_t>(g_base->szOsFile));
    auto* s = new (std::nothrow) FileState;
    if (s == nullptr) return SQLITE_NOMEM;
    keepPrivate(name, flags);
    const int rc = g_base->xOpen(g_base, name, real, flags, out_flags);
    if (rc != SQLITE_OK) {
        if (real->pMethods != nullptr) real->pMethods->xClose(real);
        delete s;
        return rc;
    }
    s->name = name;
    s->flags = flags;
    Registry& r = registry();
    if ((flags & SQLITE_OPEN_MAIN_DB) && name != nullptr) {
        s->kind = Kind::kMain;
        s->path = name;
        s->slot = std::make_shared<Slot>();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.slots[name] = s->slot;
        ++r.open_counts[s->path];
        auto pending = r.pending.find(s->path);
        if (pending != r.pending.end()) {
            s->slot->codec = pending->second;
            r.pending.erase(pending);
        }
    } else if ((flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) && name != nullptr) {
        s->kind = (flags & SQLITE_OPEN_WAL) ? Kind::kWal : Kind::kJournal;
        const char* db = sqlite3_filename_database(name);
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.slots.find(db);
        if (it != r.slots.end()) s->slot = it->second.lock();
    }
    auto* cf = reinterpret_cast<CipherFile*>(f);
    cf->state = s;
    f->pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int sync_dir) { return g_base->xDelete(g_base, name, sync_dir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_base->xFullPathname(g_base, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void vfsDlError(sqlite3_vfs*, int n, char* msg) { g_base->xDlError(g_base, n, msg); }
void (*vfsDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_base->xDlSym(g_base, h, sym); }
void vfsDlClose(sqlite3_vfs*, void* h) { g_base->xDlClose(g_base, h); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return g_base->xRandomness(g_base, n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); }
int vfsCurrentTime(sqlite3_vfs*, double* t) { return g_base->xCurrentTime(g_base, t); }
int vfsGetLastError(sqlite3_vfs*, int n, char* msg) {
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, n, msg) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) {
    if (g_base->iVersion >= 2 && g_base->xCurrentTimeInt64) return g_base->xCurrentTimeInt64(g_base, t);
    double d = 0;
    const int rc = g_base->xCurrentTime(g_base, &d);
    *t = static_cast<sqlite3_int64>(d * 86400000.0);
    return rc;
}

int doRegister() {
    g_base = sqlite3_vfs_find(nullptr);
    if (g_base == nullptr) return SQLITE_ERROR;
    std::memset(&g_vfs, 0, sizeof g_vfs);
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(kRealOffset) + g_base->szOsFile;
    g_vfs.mxPathname = g_base->mxPathname;
    g_vfs.zName = kPageCipherVfsName;
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    return sqlite3_vfs_register(&g_vfs, 1);
}

std::string fullPath(const char* path) {
    std::string out(static_cast<std::size_t>(g_base->mxPathname) + 1, '\0');
    if (g_base->xFullPathname(g_base, path, static_cast<int>(out.size()), out.data()) != SQLITE_OK) return {};
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace

int registerOnce() {
    static std::once_flag once;
    static int result = SQLITE_OK;
    std::call_once(once, [] { result = doRegister(); });
    return result;
}

bool isMainFile(sqlite3_file* f) {
    return f != nullptr && f->pMethods == &kMethods && stateOf(f)->kind == Kind::kMain;
}

std::shared_ptr<const PageCodec> codecOf(sqlite3_file* f) { return codecFor(stateOf(f)); }

void setCodec(sqlite3_file* f, std::shared_ptr<const PageCodec> codec) {
    FileState* s = stateOf(f);
    if (codec && !s->broken) {
        sqlite3_int64 none = 0;
        realOf(f)->pMethods->xFileControl(realOf(f), SQLITE_FCNTL_MMAP_SIZE, &none);
    }
    s->slot->set(std::move(codec));
}

int openHandleCount(sqlite3_file* f) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.open_counts.find(stateOf(f)->path);
    return it == r.open_counts.end() ? 0 : it->second;
}

bool keyRejected(sqlite3_file* f) { return stateOf(f)->key_rejected; }

bool isUnlocked(sqlite3_file* f) { return stateOf(f)->lock == SQLITE_LOCK_NONE; }

int reopen(sqlite3_file* f, int fault) {
    FileState* s = stateOf(f);
    if (s->broken) return SQLITE_IOERR;
    if (s->lock != SQLITE_LOCK_NONE) return SQLITE_BUSY;
    sqlite3_file* real = realOf(f);
    real->pMethods->xClose(real);
    std::memset(real, 0, static_cast<std::size_t>(g_base->szOsFile));
    int out_flags = 0;
    const int rc = fault != SQLITE_OK ? fault : g_base->xOpen(g_base, s->name, real, s->flags, &out_flags);
    if (rc != SQLITE_OK) {
        if (real->pMethods != nullptr) real->pMethods->xClose(real);
        s->broken = true;  // every further call fails cleanly
    }
    return rc;
}

int setPendingKey(const char* path, std::shared_ptr<const PageCodec> codec) {
    if (registerOnce() != SQLITE_OK) return SQLITE_ERROR;
    const std::string full = fullPath(path);
    if (full.empty()) return SQLITE_CANTOPEN;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.pending[full] = std::move(codec);
    return SQLITE_OK;
}

void clearPendingKey(const char* path) {
    if (registerOnce() != SQLITE_OK) return;
    const std::string full = fullPath(path);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.pending.erase(full);
}

}  // namespace gem::cipher_vfs
