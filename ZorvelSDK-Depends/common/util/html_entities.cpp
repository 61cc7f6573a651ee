#include "ZorvelSDK-Depends/common/util/html_entities.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Names carry their terminating ";" so that a prefix comparison of a stored
// name against the text after "&" can only match a whole reference; the
// pairs are in byte order of the names, which the bisection relies on.
const char* const NAMED_ENTITIES[NAMED_ENTITY_COUNT][2] = {
    {"AElig;", "\xc3\x86"},  // U+00C6
    {"Aacute;", "\xc3\x81"},  // U+00C1
    {"Acirc;", "\xc3\x82"},  // U+00C2
    {"Agrave;", "\xc3\x80"},  // U+00C0
    {"Alpha;", "\xce\x91"},  // U+0391
    {"Aring;", "\xc3\x85"},  // U+00C5
    {"Atilde;", "\xc3\x83"},  // U+00C3
    {"Auml;", "\xc3\x84"},  // U+00C4
    {"Beta;", "\xce\x92"},  // U+0392
    {"Ccedil;", "\xc3\x87"},  // U+00C7
    {"Chi;", "\xce\xa7"},  // U+03A7
    {"Dagger;", "\xe2\x80\xa1"},  // U+2021
    {"Delta;", "\xce\x94"},  // U+0394
    {"ETH;", "\xc3\x90"},  // U+00D0
    {"Eacute;", "\xc3\x89"},  // U+00C9
    {"Ecirc;", "\xc3\x8a"},  // U+00CA
    {"Egrave;", "\xc3\x88"},  // U+00C8
    {"Epsilon;", "\xce\x95"},  // U+0395
    {"Eta;", "\xce\x97"},  // U+0397
    {"Euml;", "\xc3\x8b"},  // U+00CB
    {"Gamma;", "\xce\x93"},  // U+0393
    {"Iacute;", "\xc3\x8d"},  // U+00CD
    {"Icirc;", "\xc3\x8e"},  // U+00CE
    {"Igrave;", "\xc3\x8c"},  // U+00CC
    {"Iota;", "\xce\x99"},  // U+0399
    {"Iuml;", "\xc3\x8f"},  // U+00CF
    {"Kappa;", "\xce\x9a"},  // U+039A
    {"Lambda;", "\xce\x9b"},  // U+039B
    {"Mu;", "\xce\x9c"},  // U+039C
    {"Ntilde;", "\xc3\x91"},  // U+00D1
    {"Nu;", "\xce\x9d"},  // U+039D
    {"OElig;", "\xc5\x92"},  // U+0152
    {"Oacute;", "\xc3\x93"},  // U+00D3
    {"Ocirc;", "\xc3\x94"},  // U+00D4
    {"Ograve;", "\xc3\x92"},  // U+00D2
    {"Omega;", "\xce\xa9"},  // U+03A9
    {"Omicron;", "\xce\x9f"},  // U+039F
    {"Oslash;", "\xc3\x98"},  // U+00D8
    {"Otilde;", "\xc3\x95"},  // U+00D5
    {"Ouml;", "\xc3\x96"},  // U+00D6
    {"Phi;", "\xce\xa6"},  // U+03A6
    {"Pi;", "\xce\xa0"},  // U+03A0
    {"Prime;", "\xe2\x80\xb3"},  // U+2033
    {"Psi;", "\xce\xa8"},  // U+03A8
    {"Rho;", "\xce\xa1"},  // U+03A1
    {"Scaron;", "\xc5\xa0"},  // U+0160
    {"Sigma;", "\xce\xa3"},  // U+03A3
    {"THORN;", "\xc3\x9e"},  // U+00DE
    {"Tau;", "\xce\xa4"},  // U+03A4
    {"Theta;", "\xce\x98"},  // U+0398
    {"Uacute;", "\xc3\x9a"},  // U+00DA
    {"Ucirc;", "\xc3\x9b"},  // U+00DB
    {"Ugrave;", "\xc3\x99"},  // U+00D9
    {"Upsilon;", "\xce\xa5"},  // U+03A5
    {"Uuml;", "\xc3\x9c"},  // U+00DC
    {"Xi;", "\xce\x9e"},  // U+039E
    {"Yacute;", "\xc3\x9d"},  // U+00DD
    {"Yuml;", "\xc5\xb8"},  // U+0178
    {"Zeta;", "\xce\x96"},  // U+0396
    {"aacute;", "\xc3\xa1"},  // U+00E1
    {"acirc;", "\xc3\xa2"},  // U+00E2
    {"acute;", "\xc2\xb4"},  // U+00B4
    {"aelig;", "\xc3\xa6"},  // U+00E6
    {"agrave;", "\xc3\xa0"},  // U+00E0
    {"alefsym;", "\xe2\x84\xb5"},  // U+2135
    {"alpha;", "\xce\xb1"},  // U+03B1
    {"amp;", "&"},  // U+0026
    {"and;", "\xe2\x88\xa7"},  // U+2227
    {"ang;", "\xe2\x88\xa0"},  // U+2220
    {"apos;", "'"},  // U+0027
    {"aring;", "\xc3\xa5"},  // U+00E5
    {"asymp;", "\xe2\x89\x88"},  // U+2248
    {"atilde;", "\xc3\xa3"},  // U+00E3
    {"auml;", "\xc3\xa4"},  // U+00E4
    {"bdquo;", "\xe2\x80\x9e"},  // U+201E
    {"beta;", "\xce\xb2"},  // U+03B2
    {"brvbar;", "\xc2\xa6"},  // U+00A6
    {"bull;", "\xe2\x80\xa2"},  // U+2022
    {"cap;", "\xe2\x88\xa9"},  // U+2229
    {"ccedil;", "\xc3\xa7"},  // U+00E7
    {"cedil;", "\xc2\xb8"},  // U+00B8
    {"cent;", "\xc2\xa2"},  // U+00A2
    {"chi;", "\xcf\x87"},  // U+03C7
    {"circ;", "\xcb\x86"},  // U+02C6
    {"clubs;", "\xe2\x99\xa3"},  // U+2663
    {"cong;", "\xe2\x89\x85"},  // U+2245
    {"copy;", "\xc2\xa9"},  // U+00A9
    {"crarr;", "\xe2\x86\xb5"},  // U+21B5
    {"cup;", "\xe2\x88\xaa"},  // U+222A
    {"curren;", "\xc2\xa4"},  // U+00A4
    {"dArr;", "\xe2\x87\x93"},  // U+21D3
    {"dagger;", "\xe2\x80\xa0"},  // U+2020
    {"darr;", "\xe2\x86\x93"},  // U+2193
    {"deg;", "\xc2\xb0"},  // U+00B0
    {"delta;", "\xce\xb4"},  // U+03B4
    {"diams;", "\xe2\x99\xa6"},  // U+2666
    {"divide;", "\xc3\xb7"},  // U+00F7
    {"eacute;", "\xc3\xa9"},  // U+00E9
    {"ecirc;", "\xc3\xaa"},  // U+00EA
    {"egrave;", "\xc3\xa8"},  // U+00E8
    {"empty;", "\xe2\x88\x85"},  // U+2205
    {"emsp;", "\xe2\x80\x83"},  // U+2003
    {"ensp;", "\xe2\x80\x82"},  // U+2002
    {"epsilon;", "\xce\xb5"},  // U+03B5
    {"equiv;", "\xe2\x89\xa1"},  // U+2261
    {"eta;", "\xce\xb7"},  // U+03B7
    {"eth;", "\xc3\xb0"},  // U+00F0
    {"euml;", "\xc3\xab"},  // U+00EB
    {"euro;", "\xe2\x82\xac"},  // U+20AC
    {"exist;", "\xe2\x88\x83"},  // U+2203
    {"fnof;", "\xc6\x92"},  // U+0192
    {"forall;", "\xe2\x88\x80"},  // U+2200
    {"frac12;", "\xc2\xbd"},  // U+00BD
    {"frac14;", "\xc2\xbc"},  // U+00BC
    {"frac34;", "\xc2\xbe"},  // U+00BE
    {"frasl;", "\xe2\x81\x84"},  // U+2044
    {"gamma;", "\xce\xb3"},  // U+03B3
    {"ge;", "\xe2\x89\xa5"},  // U+2265
    {"gt;", ">"},  // U+003E
    {"hArr;", "\xe2\x87\x94"},  // U+21D4
    {"harr;", "\xe2\x86\x94"},  // U+2194
    {"hearts;", "\xe2\x99\xa5"},  // U+2665
    {"hellip;", "\xe2\x80\xa6"},  // U+2026
    {"iacute;", "\xc3\xad"},  // U+00ED
    {"icirc;", "\xc3\xae"},  // U+00EE
    {"iexcl;", "\xc2\xa1"},  // U+00A1
    {"igrave;", "\xc3\xac"},  // U+00EC
    {"image;", "\xe2\x84\x91"},  // U+2111
    {"infin;", "\xe2\x88\x9e"},  // U+221E
    {"int;", "\xe2\x88\xab"},  // U+222B
    {"iota;", "\xce\xb9"},  // U+03B9
    {"iquest;", "\xc2\xbf"},  // U+00BF
    {"isin;", "\xe2\x88\x88"},  // U+2208
    {"iuml;", "\xc3\xaf"},  // U+00EF
    {"kappa;", "\xce\xba"},  // U+03BA
    {"lArr;", "\xe2\x87\x90"},  // U+21D0
    {"lambda;", "\xce\xbb"},  // U+03BB
    {"lang;", "\xe3\x80\x88"},  // U+3008
    {"laquo;", "\xc2\xab"},  // U+00AB
    {"larr;", "\xe2\x86\x90"},  // U+2190
    {"lceil;", "\xe2\x8c\x88"},  // U+2308
    {"ldquo;", "\xe2\x80\x9c"},  // U+201C
    {"le;", "\xe2\x89\xa4"},  // U+2264
    {"lfloor;", "\xe2\x8c\x8a"},  // U+230A
    {"lowast;", "\xe2\x88\x97"},  // U+2217
    {"loz;", "\xe2\x97\x8a"},  // U+25CA
    {"lrm;", "\xe2\x80\x8e"},  // U+200E
    {"lsaquo;", "\xe2\x80\xb9"},  // U+2039
    {"lsquo;", "\xe2\x80\x98"},  // U+2018
    {"lt;", "<"},  // U+003C
    {"macr;", "\xc2\xaf"},  // U+00AF
    {"mdash;", "\xe2\x80\x94"},  // U+2014
    {"micro;", "\xc2\xb5"},  // U+00B5
    {"middot;", "\xc2\xb7"},  // U+00B7
    {"minus;", "\xe2\x88\x92"},  // U+2212
    {"mu;", "\xce\xbc"},  // U+03BC
    {"nabla;", "\xe2\x88\x87"},  // U+2207
    {"nbsp;", "\xc2\xa0"},  // U+00A0
    {"ndash;", "\xe2\x80\x93"},  // U+2013
    {"ne;", "\xe2\x89\xa0"},  // U+2260
    {"ni;", "\xe2\x88\x8b"},  // U+220B
    {"not;", "\xc2\xac"},  // U+00AC
    {"notin;", "\xe2\x88\x89"},  // U+2209
    {"nsub;", "\xe2\x8a\x84"},  // U+2284
    {"ntilde;", "\xc3\xb1"},  // U+00F1
    {"nu;", "\xce\xbd"},  // U+03BD
    {"oacute;", "\xc3\xb3"},  // U+00F3
    {"ocirc;", "\xc3\xb4"},  // U+00F4
    {"oelig;", "\xc5\x93"},  // U+0153
    {"ograve;", "\xc3\xb2"},  // U+00F2
    {"oline;", "\xe2\x80\xbe"},  // U+203E
    {"omega;", "\xcf\x89"},  // U+03C9
    {"omicron;", "\xce\xbf"},  // U+03BF
    {"oplus;", "\xe2\x8a\x95"},  // U+2295
    {"or;", "\xe2\x88\xa8"},  // U+2228
    {"ordf;", "\xc2\xaa"},  // U+00AA
    {"ordm;", "\xc2\xba"},  // U+00BA
    {"oslash;", "\xc3\xb8"},  // U+00F8
    {"otilde;", "\xc3\xb5"},  // U+00F5
    {"otimes;", "\xe2\x8a\x97"},  // U+2297
    {"ouml;", "\xc3\xb6"},  // U+00F6
    {"para;", "\xc2\xb6"},  // U+00B6
    {"part;", "\xe2\x88\x82"},  // U+2202
    {"permil;", "\xe2\x80\xb0"},  // U+2030
    {"perp;", "\xe2\x8a\xa5"},  // U+22A5
    {"phi;", "\xcf\x86"},  // U+03C6
    {"pi;", "\xcf\x80"},  // U+03C0
    {"piv;", "\xcf\x96"},  // U+03D6
    {"plusmn;", "\xc2\xb1"},  // U+00B1
    {"pound;", "\xc2\xa3"},  // U+00A3
    {"prime;", "\xe2\x80\xb2"},  // U+2032
    {"prod;", "\xe2\x88\x8f"},  // U+220F
    {"prop;", "\xe2\x88\x9d"},  // U+221D
    {"psi;", "\xcf\x88"},  // U+03C8
    {"quot;", "\x22"},  // U+0022
    {"rArr;", "\xe2\x87\x92"},  // U+21D2
    {"radic;", "\xe2\x88\x9a"},  // U+221A
    {"rang;", "\xe3\x80\x89"},  // U+3009
    {"raquo;", "\xc2\xbb"},  // U+00BB
    {"rarr;", "\xe2\x86\x92"},  // U+2192
    {"rceil;", "\xe2\x8c\x89"},  // U+2309
    {"rdquo;", "\xe2\x80\x9d"},  // U+201D
    {"real;", "\xe2\x84\x9c"},  // U+211C
    {"reg;", "\xc2\xae"},  // U+00AE
    {"rfloor;", "\xe2\x8c\x8b"},  // U+230B
    {"rho;", "\xcf\x81"},  // U+03C1
    {"rlm;", "\xe2\x80\x8f"},  // U+200F
    {"rsaquo;", "\xe2\x80\xba"},  // U+203A
    {"rsquo;", "\xe2\x80\x99"},  // U+2019
    {"sbquo;", "\xe2\x80\x9a"},  // U+201A
    {"scaron;", "\xc5\xa1"},  // U+0161
    {"sdot;", "\xe2\x8b\x85"},  // U+22C5
    {"sect;", "\xc2\xa7"},  // U+00A7
    {"shy;", "\xc2\xad"},  // U+00AD
    {"sigma;", "\xcf\x83"},  // U+03C3
    {"sigmaf;", "\xcf\x82"},  // U+03C2
    {"sim;", "\xe2\x88\xbc"},  // U+223C
    {"spades;", "\xe2\x99\xa0"},  // U+2660
    {"sub;", "\xe2\x8a\x82"},  // U+2282
    {"sube;", "\xe2\x8a\x86"},  // U+2286
    {"sum;", "\xe2\x88\x91"},  // U+2211
    {"sup1;", "\xc2\xb9"},  // U+00B9
    {"sup2;", "\xc2\xb2"},  // U+00B2
    {"sup3;", "\xc2\xb3"},  // U+00B3
    {"sup;", "\xe2\x8a\x83"},  // U+2283
    {"supe;", "\xe2\x8a\x87"},  // U+2287
    {"szlig;", "\xc3\x9f"},  // U+00DF
    {"tau;", "\xcf\x84"},  // U+03C4
    {"there4;", "\xe2\x88\xb4"},  // U+2234
    {"theta;", "\xce\xb8"},  // U+03B8
    {"thetasym;", "\xcf\x91"},  // U+03D1
    {"thinsp;", "\xe2\x80\x89"},  // U+2009
    {"thorn;", "\xc3\xbe"},  // U+00FE
    {"tilde;", "\xcb\x9c"},  // U+02DC
    {"times;", "\xc3\x97"},  // U+00D7
    {"trade;", "\xe2\x84\xa2"},  // U+2122
    {"uArr;", "\xe2\x87\x91"},  // U+21D1
    {"uacute;", "\xc3\xba"},  // U+00FA
    {"uarr;", "\xe2\x86\x91"},  // U+2191
    {"ucirc;", "\xc3\xbb"},  // U+00FB
    {"ugrave;", "\xc3\xb9"},  // U+00F9
    {"uml;", "\xc2\xa8"},  // U+00A8
    {"upsih;", "\xcf\x92"},  // U+03D2
    {"upsilon;", "\xcf\x85"},  // U+03C5
    {"uuml;", "\xc3\xbc"},  // U+00FC
    {"weierp;", "\xe2\x84\x98"},  // U+2118
    {"xi;", "\xce\xbe"},  // U+03BE
    {"yacute;", "\xc3\xbd"},  // U+00FD
    {"yen;", "\xc2\xa5"},  // U+00A5
    {"yuml;", "\xc3\xbf"},  // U+00FF
    {"zeta;", "\xce\xb6"},  // U+03B6
    {"zwj;", "\xe2\x80\x8d"},  // U+200D
    {"zwnj;", "\xe2\x80\x8c"},  // U+200C
};

namespace {

const char* findNamed(const char* text) {
    size_t lo = 0;
    size_t hi = NAMED_ENTITY_COUNT;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const char* name = NAMED_ENTITIES[mid][0];
        // strncmp stops at the text's NUL, so a short text is never overread.
        const int cmp = std::strncmp(name, text, std::strlen(name));
        if (cmp == 0) return NAMED_ENTITIES[mid][1];
        if (cmp < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return nullptr;
}

size_t putUtf8(char* to, unsigned long cp) {
    if (cp < 0x80) {
        to[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        to[0] = static_cast<char>(0xc0 | (cp >> 6));
        to[1] = static_cast<char>(0x80 | (cp & 0x3f));
        return 2;
    }
    if (cp < 0x10000) {
        to[0] = static_cast<char>(0xe0 | (cp >> 12));
        to[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        to[2] = static_cast<char>(0x80 | (cp & 0x3f));
        return 3;
    }
    to[0] = static_cast<char>(0xf0 | (cp >> 18));
    to[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    to[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    to[3] = static_cast<char>(0x80 | (cp & 0x3f));
    return 4;
}

// Decodes "&#...;" at `amp`. On success writes the UTF-8 bytes to `to`, stores
// their count and returns the position after the ";"; otherwise null.
const char* decodeNumeric(const char* amp, const char* semicolon, char* to, size_t* written) {
    const bool hex = amp[2] == 'x' || amp[2] == 'X';
    const char* digits = amp + (hex ? 3 : 2);
    // No digits at all is no reference, not the character zero.
    if (digits == semicolon) return nullptr;
    char* end = nullptr;
    errno = 0;
    const unsigned long cp = std::strtoul(digits, &end, hex ? 16 : 10);
    if (end != semicolon || errno == ERANGE || cp > 0x10FFFF) return nullptr;
    // NUL would cut the decoded text short for every reader of the buffer,
    // and a surrogate is not a character UTF-8 can carry: both stand for the
    // replacement character, which is never longer than the reference.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *written = putUtf8(to, 0xFFFD);
    } else {
        *written = putUtf8(to, cp);
    }
    return semicolon + 1;
}

}  // namespace

size_t decode_html_entities_utf8(char* dest, const char* src) {
    if (dest == nullptr) return 0;
    if (src == nullptr) src = dest;

    // Every accepted reference is at least as long as its replacement, so the
    // write position never overtakes the read position and in-place decoding
    // is safe; memmove covers the overlap.
    char* to = dest;
    const char* from = src;
    for (const char* amp = std::strchr(from, '&'); amp != nullptr; amp = std::strchr(from, '&')) {
        const size_t plain = static_cast<size_t>(amp - from);
        std::memmove(to, from, plain);
        to += plain;

        const char* semicolon = std::strchr(amp, ';');
        const char* next = nullptr;
        if (semicolon != nullptr) {
            if (amp[1] == '#') {
                size_t written = 0;
                next = decodeNumeric(amp, semicolon, to, &written);
                if (next != nullptr) to += written;
            } else if (const char* replacement = findNamed(amp + 1)) {
                const size_t len = std::strlen(replacement);
                std::memmove(to, replacement, len);
                to += len;
                // Names hold no ";", so a match ends at the first one.
                next = semicolon + 1;
            }
        }
        if (next == nullptr) {
            *to++ = '&';
            next = amp + 1;
        }
        from = next;
    }
    const size_t rest = std::strlen(from);
    std::memmove(to, from, rest);
    to += rest;
    *to = '\0';
    return static_cast<size_t>(to - dest);
}
