// The error codes shared by the core and the user interface. Codes with a
// fixed meaning: common 4 and 6 network failures (retried by network-bound
// tasks), 25 a task ran too long; authentication 101 and 102 an expired access
// token; business 213 cancelled (never reported to listeners), 216 paused,
// 300 and 400 generic failures. Server and transport results are translated
// into these codes by wan::Error.
#pragma once

#include <cstdint>

namespace zorvel_gen {

// Login, token and account codes.
struct AuthErrorCode {
    static constexpr int32_t k0 = 0;
    static constexpr int32_t k100 = 100;
    static constexpr int32_t k101 = 101;
    static constexpr int32_t k102 = 102;
    static constexpr int32_t k103 = 103;
    static constexpr int32_t k104 = 104;
    static constexpr int32_t k105 = 105;
    static constexpr int32_t k106 = 106;
    static constexpr int32_t k107 = 107;
    static constexpr int32_t k108 = 108;
    static constexpr int32_t k109 = 109;
    static constexpr int32_t k110 = 110;
    static constexpr int32_t k111 = 111;
    static constexpr int32_t k112 = 112;
    static constexpr int32_t k113 = 113;
    static constexpr int32_t k114 = 114;
    static constexpr int32_t k115 = 115;
    static constexpr int32_t k116 = 116;
    static constexpr int32_t k117 = 117;
    static constexpr int32_t k118 = 118;
    static constexpr int32_t k119 = 119;
    static constexpr int32_t k120 = 120;
    static constexpr int32_t k121 = 121;
    static constexpr int32_t k122 = 122;
    static constexpr int32_t k100001 = 100001;
    static constexpr int32_t k100011 = 100011;
    static constexpr int32_t k100021 = 100021;
    static constexpr int32_t k100101 = 100101;
    static constexpr int32_t k100111 = 100111;
    static constexpr int32_t k100112 = 100112;
    static constexpr int32_t k100121 = 100121;
    static constexpr int32_t k100131 = 100131;
    static constexpr int32_t k100132 = 100132;
    static constexpr int32_t k100133 = 100133;
    static constexpr int32_t k100141 = 100141;
    static constexpr int32_t k100142 = 100142;
    // Every code above, in declaration order.
    static constexpr int32_t kAllCodes[] = {
        k0, k100, k101, k102, k103, k104, k105, k106,
        k107, k108, k109, k110, k111, k112, k113, k114,
        k115, k116, k117, k118, k119, k120, k121, k122,
        k100001, k100011, k100021, k100101, k100111, k100112, k100121, k100131,
        k100132, k100133, k100141, k100142,
    };
};

// Business codes of the kits (sending, folders, tasks).
struct BizCommonErrorCode {
    static constexpr int32_t k0 = 0;
    static constexpr int32_t k200 = 200;
    static constexpr int32_t k201 = 201;
    static constexpr int32_t k202 = 202;
    static constexpr int32_t k203 = 203;
    static constexpr int32_t k204 = 204;
    static constexpr int32_t k205 = 205;
    static constexpr int32_t k206 = 206;
    static constexpr int32_t k207 = 207;
    static constexpr int32_t k208 = 208;
    static constexpr int32_t k209 = 209;
    static constexpr int32_t k210 = 210;
    static constexpr int32_t k211 = 211;
    static constexpr int32_t k212 = 212;
    static constexpr int32_t k213 = 213;
    static constexpr int32_t k214 = 214;
    static constexpr int32_t k215 = 215;
    static constexpr int32_t k216 = 216;
    static constexpr int32_t k217 = 217;
    static constexpr int32_t k218 = 218;
    static constexpr int32_t k219 = 219;
    static constexpr int32_t k220 = 220;
    static constexpr int32_t k221 = 221;
    static constexpr int32_t k222 = 222;
    static constexpr int32_t k223 = 223;
    static constexpr int32_t k224 = 224;
    static constexpr int32_t k225 = 225;
    static constexpr int32_t k226 = 226;
    static constexpr int32_t k227 = 227;
    static constexpr int32_t k228 = 228;
    static constexpr int32_t k229 = 229;
    static constexpr int32_t k230 = 230;
    static constexpr int32_t k231 = 231;
    static constexpr int32_t k232 = 232;
    static constexpr int32_t k233 = 233;
    static constexpr int32_t k234 = 234;
    static constexpr int32_t k235 = 235;
    static constexpr int32_t k236 = 236;
    static constexpr int32_t k237 = 237;
    static constexpr int32_t k238 = 238;
    static constexpr int32_t k239 = 239;
    static constexpr int32_t k240 = 240;
    static constexpr int32_t k241 = 241;
    static constexpr int32_t k242 = 242;
    static constexpr int32_t k243 = 243;
    static constexpr int32_t k244 = 244;
    static constexpr int32_t k245 = 245;
    static constexpr int32_t k246 = 246;
    static constexpr int32_t k247 = 247;
    static constexpr int32_t k248 = 248;
    static constexpr int32_t k249 = 249;
    static constexpr int32_t k250 = 250;
    static constexpr int32_t k251 = 251;
    static constexpr int32_t k252 = 252;
    static constexpr int32_t k253 = 253;
    static constexpr int32_t k254 = 254;
    static constexpr int32_t k255 = 255;
    static constexpr int32_t k256 = 256;
    static constexpr int32_t k257 = 257;
    static constexpr int32_t k258 = 258;
    static constexpr int32_t k300 = 300;
    static constexpr int32_t k400 = 400;
    static constexpr int32_t k401 = 401;
    // Every code above, in declaration order.
    static constexpr int32_t kAllCodes[] = {
        k0, k200, k201, k202, k203, k204, k205, k206,
        k207, k208, k209, k210, k211, k212, k213, k214,
        k215, k216, k217, k218, k219, k220, k221, k222,
        k223, k224, k225, k226, k227, k228, k229, k230,
        k231, k232, k233, k234, k235, k236, k237, k238,
        k239, k240, k241, k242, k243, k244, k245, k246,
        k247, k248, k249, k250, k251, k252, k253, k254,
        k255, k256, k257, k258, k300, k400, k401,
    };
};

// Transport and runtime codes.
struct CommonErrorCode {
    static constexpr int32_t k0 = 0;
    static constexpr int32_t k1 = 1;
    static constexpr int32_t k2 = 2;
    static constexpr int32_t k3 = 3;
    static constexpr int32_t k4 = 4;
    static constexpr int32_t k5 = 5;
    static constexpr int32_t k6 = 6;
    static constexpr int32_t k7 = 7;
    static constexpr int32_t k8 = 8;
    static constexpr int32_t k9 = 9;
    static constexpr int32_t k10 = 10;
    static constexpr int32_t k11 = 11;
    static constexpr int32_t k12 = 12;
    static constexpr int32_t k13 = 13;
    static constexpr int32_t k14 = 14;
    static constexpr int32_t k15 = 15;
    static constexpr int32_t k16 = 16;
    static constexpr int32_t k17 = 17;
    static constexpr int32_t k18 = 18;
    static constexpr int32_t k19 = 19;
    static constexpr int32_t k20 = 20;
    static constexpr int32_t k21 = 21;
    static constexpr int32_t k22 = 22;
    static constexpr int32_t k23 = 23;
    static constexpr int32_t k24 = 24;
    static constexpr int32_t k25 = 25;
    // Every code above, in declaration order.
    static constexpr int32_t kAllCodes[] = {
        k0, k1, k2, k3, k4, k5, k6, k7,
        k8, k9, k10, k11, k12, k13, k14, k15,
        k16, k17, k18, k19, k20, k21, k22, k23,
        k24, k25,
    };
};

}  // namespace zorvel_gen
