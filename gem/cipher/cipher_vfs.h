#pragma once

// The VFS under the page cipher (see page_cipher.h for the public entry
// points). It wraps the VFS that was the default when it was registered and
// transforms the page images of keyed databases:
// - main database files: every page read or written;
// - write-ahead logs: the page data of each frame (headers stay clear);
// - rollback journals: the page data of each record (headers, page numbers
//   and checksums stay clear; SQLite's checksums cover the plain pages).
// Everything else passes through. A WAL or journal finds the key of its
// database through the database file it belongs to, so connections that
// share a file but hold different keys never mix them.
//
// The functions below are called on the thread that uses the connection.

#include <sqlite3.h>

#include <memory>
#include <string>

#include "gem/cipher/page_codec.h"

namespace gem::cipher_vfs {

// Registers the VFS as the default; once per process, thread-safe.
int registerOnce();

// Whether f was opened by this VFS as a main database file.
bool isMainFile(sqlite3_file* f);

std::shared_ptr<const PageCodec> codecOf(sqlite3_file* f);

// Installs (or, with null, removes) the codec of a main database file and of
// the WAL and journal that belong to it.
void setCodec(sqlite3_file* f, std::shared_ptr<const PageCodec> codec);

// Number of main database handles of this process open on the file name.
int openHandleCount(sqlite3_file* f);

// Whether the last read of page 1 showed a key that does not fit the file.
bool keyRejected(sqlite3_file* f);

// Whether the file holds no lock at all.
bool isUnlocked(sqlite3_file* f);

// Closes the file's descriptor and opens the same name again, so that the
// handle follows a file renamed over the old one. The file must be unlocked.
// `fault` other than SQLITE_OK stands in for a failing open (tests). After
// a failure the handle fails every further call.
int reopen(sqlite3_file* f, int fault = SQLITE_OK);

// Keys for files about to be opened as main databases (ATTACH).
int setPendingKey(const char* path, std::shared_ptr<const PageCodec> codec);
void clearPendingKey(const char* path);

}  // namespace gem::cipher_vfs
