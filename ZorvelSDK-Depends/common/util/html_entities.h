// Decoding of HTML character references ("&lt;", "&#65;", "&#x41;") in
// NUL-terminated UTF-8 buffers. Safe on any thread (the table is constant).
#pragma once

#include <cstddef>

#include "ZorvelSDK-Depends/export.h"

constexpr size_t NAMED_ENTITY_COUNT = 253;

// (name with its ";", UTF-8 replacement) pairs, sorted by name in byte order.
extern ZORVEL_EXPORT const char* const NAMED_ENTITIES[NAMED_ENTITY_COUNT][2];

// Decodes the NUL-terminated `src` into `dest`, or `dest` in place when `src`
// is null, and returns the decoded length (without the NUL). `dest` must hold
// strlen(src) + 1 bytes; decoding never makes a text longer. A reference that
// is not accepted (unknown name, no ";", a number above U+10FFFF) is copied
// unchanged; the number zero and surrogates decode to U+FFFD.
ZORVEL_EXPORT size_t decode_html_entities_utf8(char* dest, const char* src);
