// put_e6: a double in "%.6e" form by fixed-precision scaling with a cached
// power of ten, an error bound, and an exact fallback.
//
// A finite nonzero |v| is M * 2^(L-63) with M in [2^63, 2^64) and
// L = floor(log2 |v|). With E = floor(L * log10 2) we have
// 10^E <= 2^L <= |v| < 2^(L+1) < 2 * 10^(E+1), so X = |v| * 10^k with
// k = 6 - E lies in [10^6, 2 * 10^7): seven or eight digits before the point.
//
// kPow10[k] holds P = round(10^k * 2^(63-b)), b = floor(k * log2 10), which
// lies in [2^63, 2^64) and is off by at most 1/2. The one 64x64->128-bit
// product Q = M * P is exact, and its high word hi = floor(Q / 2^64) is
// X * 2^f with f = 62 - L - b (between 38 and 44, as hi is in [2^62, 2^64)).
// If T stands for M times the unrounded power, then |Q - T| <= M/2 < 2^63,
// so T / 2^64 lies in (hi - 1/2, hi + 3/2): the high word alone knows X to
// 3/2 units of 2^-f.
//
// Rounding. Let n = hi >> f. If n < 10^7 the digits are X rounded to an
// integer, and the part that decides is g = hi mod 2^f, against
// half = 2^(f-1). If n >= 10^7 the digits are X/10 rounded, g is
// (n mod 10) * 2^f + hi mod 2^f, half = 5 * 2^f, and the exponent is one
// more. The true g* (the same quantity taken from T) satisfies
// g - 1/2 < g* < g + 3/2, hence
//   g <= half - 2  ->  g* < half, round down;
//   g >= half + 1  ->  g* > half, round up;
// and only g in {half - 1, half} is open: a window of 2^(1-f) <= 2^-37 in X
// around the half, which almost no input enters except exact ties.
//
// The open window is settled exactly or handed on:
// - for k in [0, 27], 5^k < 2^63, P is exact, Q = T, and g* = g + lo/2^64
//   with lo the low word of Q: a tie is g == half with lo == 0;
// - otherwise the value is a tie exactly when |v| * 10^j (j = k, or k - 1
//   with eight digits) is a half-integer. Writing |v| = m * 2^e with m odd:
//   for j >= 0 that needs m * 5^j < 2 * 10^7, impossible beyond j = 10, so
//   never here; for j < 0 it holds iff e = -j - 1 and 5^-j divides m, and
//   m < 2^53 limits that to -j <= 22.
// Ties round to even. Anything else in the window is written by
// std::to_chars, which is exact; values of the form "sum of two floats"
// never go there.
//
// A carry out of 9999999 gives 1000000 and one more in the exponent.
// The digits come from y = q * ceil(2^48 / 10^6): its integer part is the
// first digit, and each time the 48-bit fraction is multiplied by 100 the
// integer part is the next pair. The rounding error of the constant, times
// q, times 10^6 is below 2^48, so every digit is exact.
#include "exchange/numfmt.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

// kPow10[k - kPowMin] = round(10^k * 2^(63 - floor(k * log2 10))), rounded
// to nearest with exact integer arithmetic; k runs over every 6 - E that a
// double needs, from DBL_MAX (E = 307) down to the least subnormal (E = -324).
// The entries for k in [0, 27] are exact. They can be made again with
//   python3 -c "from fractions import Fraction as F
//   for k in range(-301, 331):
//     b = (10**k).bit_length()-1 if k >= 0 else -(10**-k-1).bit_length()
//     print('0x%016x,' % round(F(10)**k * F(2)**(63-b)))"
constexpr int kPowMin = -301;
constexpr int kPowMax = 330;
constexpr u64 kPow10[kPowMax - kPowMin + 1] = {
    0x892731ac9faf056f, 0xab70fe17c79ac6ca, 0xd64d3d9db981787d,
    0x85f0468293f0eb4e, 0xa76c582338ed2622, 0xd1476e2c07286faa,
    0x82cca4db847945ca, 0xa37fce126597973d, 0xcc5fc196fefd7d0c,
    0xff77b1fcbebcdc4f, 0x9faacf3df73609b1, 0xc795830d75038c1e,
    0xf97ae3d0d2446f25, 0x9becce62836ac577, 0xc2e801fb244576d5,
    0xf3a20279ed56d48a, 0x9845418c345644d7, 0xbe5691ef416bd60c,
    0xedec366b11c6cb8f, 0x94b3a202eb1c3f39, 0xb9e08a83a5e34f08,
    0xe858ad248f5c22ca, 0x91376c36d99995be, 0xb58547448ffffb2e,
    0xe2e69915b3fff9f9, 0x8dd01fad907ffc3c, 0xb1442798f49ffb4b,
    0xdd95317f31c7fa1d, 0x8a7d3eef7f1cfc52, 0xad1c8eab5ee43b67,
    0xd863b256369d4a41, 0x873e4f75e2224e68, 0xa90de3535aaae202,
    0xd3515c2831559a83, 0x8412d9991ed58092, 0xa5178fff668ae0b6,
    0xce5d73ff402d98e4, 0x80fa687f881c7f8e, 0xa139029f6a239f72,
    0xc987434744ac874f, 0xfbe9141915d7a922, 0x9d71ac8fada6c9b5,
    0xc4ce17b399107c23, 0xf6019da07f549b2b, 0x99c102844f94e0fb,
    0xc0314325637a193a, 0xf03d93eebc589f88, 0x96267c7535b763b5,
    0xbbb01b9283253ca3, 0xea9c227723ee8bcb, 0x92a1958a7675175f,
    0xb749faed14125d37, 0xe51c79a85916f485, 0x8f31cc0937ae58d3,
    0xb2fe3f0b8599ef08, 0xdfbdcece67006ac9, 0x8bd6a141006042be,
    0xaecc49914078536d, 0xda7f5bf590966849, 0x888f99797a5e012d,
    0xaab37fd7d8f58179, 0xd5605fcdcf32e1d7, 0x855c3be0a17fcd26,
    0xa6b34ad8c9dfc070, 0xd0601d8efc57b08c, 0x823c12795db6ce57,
    0xa2cb1717b52481ed, 0xcb7ddcdda26da269, 0xfe5d54150b090b03,
    0x9efa548d26e5a6e2, 0xc6b8e9b0709f109a, 0xf867241c8cc6d4c1,
    0x9b407691d7fc44f8, 0xc21094364dfb5637, 0xf294b943e17a2bc4,
    0x979cf3ca6cec5b5b, 0xbd8430bd08277231, 0xece53cec4a314ebe,
    0x940f4613ae5ed137, 0xb913179899f68584, 0xe757dd7ec07426e5,
    0x9096ea6f3848984f, 0xb4bca50b065abe63, 0xe1ebce4dc7f16dfc,
    0x8d3360f09cf6e4bd, 0xb080392cc4349ded, 0xdca04777f541c568,
    0x89e42caaf9491b61, 0xac5d37d5b79b6239, 0xd77485cb25823ac7,
    0x86a8d39ef77164bd, 0xa8530886b54dbdec, 0xd267caa862a12d67,
    0x8380dea93da4bc60, 0xa46116538d0deb78, 0xcd795be870516656,
    0x806bd9714632dff6, 0xa086cfcd97bf97f4, 0xc8a883c0fdaf7df0,
    0xfad2a4b13d1b5d6c, 0x9cc3a6eec6311a64, 0xc3f490aa77bd60fd,
    0xf4f1b4d515acb93c, 0x991711052d8bf3c5, 0xbf5cd54678eef0b7,
    0xef340a98172aace5, 0x9580869f0e7aac0f, 0xbae0a846d2195713,
    0xe998d258869facd7, 0x91ff83775423cc06, 0xb67f6455292cbf08,
    0xe41f3d6a7377eeca, 0x8e938662882af53e, 0xb23867fb2a35b28e,
    0xdec681f9f4c31f31, 0x8b3c113c38f9f37f, 0xae0b158b4738705f,
    0xd98ddaee19068c76, 0x87f8a8d4cfa417ca, 0xa9f6d30a038d1dbc,
    0xd47487cc8470652b, 0x84c8d4dfd2c63f3b, 0xa5fb0a17c777cf0a,
    0xcf79cc9db955c2cc, 0x81ac1fe293d599c0, 0xa21727db38cb0030,
    0xca9cf1d206fdc03c, 0xfd442e4688bd304b, 0x9e4a9cec15763e2f,
    0xc5dd44271ad3cdba, 0xf7549530e188c129, 0x9a94dd3e8cf578ba,
    0xc13a148e3032d6e8, 0xf18899b1bc3f8ca2, 0x96f5600f15a7b7e5,
    0xbcb2b812db11a5de, 0xebdf661791d60f56, 0x936b9fcebb25c996,
    0xb84687c269ef3bfb, 0xe65829b3046b0afa, 0x8ff71a0fe2c2e6dc,
    0xb3f4e093db73a093, 0xe0f218b8d25088b8, 0x8c974f7383725573,
    0xafbd2350644eead0, 0xdbac6c247d62a584, 0x894bc396ce5da772,
    0xab9eb47c81f5114f, 0xd686619ba27255a3, 0x8613fd0145877586,
    0xa798fc4196e952e7, 0xd17f3b51fca3a7a1, 0x82ef85133de648c5,
    0xa3ab66580d5fdaf6, 0xcc963fee10b7d1b3, 0xffbbcfe994e5c620,
    0x9fd561f1fd0f9bd4, 0xc7caba6e7c5382c9, 0xf9bd690a1b68637b,
    0x9c1661a651213e2d, 0xc31bfa0fe5698db8, 0xf3e2f893dec3f126,
    0x986ddb5c6b3a76b8, 0xbe89523386091466, 0xee2ba6c0678b597f,
    0x94db483840b717f0, 0xba121a4650e4ddec, 0xe896a0d7e51e1566,
    0x915e2486ef32cd60, 0xb5b5ada8aaff80b8, 0xe3231912d5bf60e6,
    0x8df5efabc5979c90, 0xb1736b96b6fd83b4, 0xddd0467c64bce4a1,
    0x8aa22c0dbef60ee4, 0xad4ab7112eb3929e, 0xd89d64d57a607745,
    0x87625f056c7c4a8b, 0xa93af6c6c79b5d2e, 0xd389b47879823479,
    0x843610cb4bf160cc, 0xa54394fe1eedb8ff, 0xce947a3da6a9273e,
    0x811ccc668829b887, 0xa163ff802a3426a9, 0xc9bcff6034c13053,
    0xfc2c3f3841f17c68, 0x9d9ba7832936edc1, 0xc5029163f384a931,
    0xf64335bcf065d37d, 0x99ea0196163fa42e, 0xc06481fb9bcf8d3a,
    0xf07da27a82c37088, 0x964e858c91ba2655, 0xbbe226efb628afeb,
    0xeadab0aba3b2dbe5, 0x92c8ae6b464fc96f, 0xb77ada0617e3bbcb,
    0xe55990879ddcaabe, 0x8f57fa54c2a9eab7, 0xb32df8e9f3546564,
    0xdff9772470297ebd, 0x8bfbea76c619ef36, 0xaefae51477a06b04,
    0xdab99e59958885c5, 0x88b402f7fd75539b, 0xaae103b5fcd2a882,
    0xd59944a37c0752a2, 0x857fcae62d8493a5, 0xa6dfbd9fb8e5b88f,
    0xd097ad07a71f26b2, 0x825ecc24c8737830, 0xa2f67f2dfa90563b,
    0xcbb41ef979346bca, 0xfea126b7d78186bd, 0x9f24b832e6b0f436,
    0xc6ede63fa05d3144, 0xf8a95fcf88747d94, 0x9b69dbe1b548ce7d,
    0xc24452da229b021c, 0xf2d56790ab41c2a3, 0x97c560ba6b0919a6,
    0xbdb6b8e905cb600f, 0xed246723473e3813, 0x9436c0760c86e30c,
    0xb94470938fa89bcf, 0xe7958cb87392c2c3, 0x90bd77f3483bb9ba,
    0xb4ecd5f01a4aa828, 0xe2280b6c20dd5232, 0x8d590723948a535f,
    0xb0af48ec79ace837, 0xdcdb1b2798182245, 0x8a08f0f8bf0f156b,
    0xac8b2d36eed2dac6, 0xd7adf884aa879177, 0x86ccbb52ea94baeb,
    0xa87fea27a539e9a5, 0xd29fe4b18e88640f, 0x83a3eeeef9153e89,
    0xa48ceaaab75a8e2b, 0xcdb02555653131b6, 0x808e17555f3ebf12,
    0xa0b19d2ab70e6ed6, 0xc8de047564d20a8c, 0xfb158592be068d2f,
    0x9ced737bb6c4183d, 0xc428d05aa4751e4d, 0xf53304714d9265e0,
    0x993fe2c6d07b7fac, 0xbf8fdb78849a5f97, 0xef73d256a5c0f77d,
    0x95a8637627989aae, 0xbb127c53b17ec159, 0xe9d71b689dde71b0,
    0x9226712162ab070e, 0xb6b00d69bb55c8d1, 0xe45c10c42a2b3b06,
    0x8eb98a7a9a5b04e3, 0xb267ed1940f1c61c, 0xdf01e85f912e37a3,
    0x8b61313bbabce2c6, 0xae397d8aa96c1b78, 0xd9c7dced53c72256,
    0x881cea14545c7575, 0xaa242499697392d3, 0xd4ad2dbfc3d07788,
    0x84ec3c97da624ab5, 0xa6274bbdd0fadd62, 0xcfb11ead453994ba,
    0x81ceb32c4b43fcf5, 0xa2425ff75e14fc32, 0xcad2f7f5359a3b3e,
    0xfd87b5f28300ca0e, 0x9e74d1b791e07e48, 0xc612062576589ddb,
    0xf79687aed3eec551, 0x9abe14cd44753b53, 0xc16d9a0095928a27,
    0xf1c90080baf72cb1, 0x971da05074da7bef, 0xbce5086492111aeb,
    0xec1e4a7db69561a5, 0x9392ee8e921d5d07, 0xb877aa3236a4b449,
    0xe69594bec44de15b, 0x901d7cf73ab0acd9, 0xb424dc35095cd80f,
    0xe12e13424bb40e13, 0x8cbccc096f5088cc, 0xafebff0bcb24aaff,
    0xdbe6fecebdedd5bf, 0x89705f4136b4a597, 0xabcc77118461cefd,
    0xd6bf94d5e57a42bc, 0x8637bd05af6c69b6, 0xa7c5ac471b478423,
    0xd1b71758e219652c, 0x83126e978d4fdf3b, 0xa3d70a3d70a3d70a,
    0xcccccccccccccccd, 0x8000000000000000, 0xa000000000000000,
    0xc800000000000000, 0xfa00000000000000, 0x9c40000000000000,
    0xc350000000000000, 0xf424000000000000, 0x9896800000000000,
    0xbebc200000000000, 0xee6b280000000000, 0x9502f90000000000,
    0xba43b74000000000, 0xe8d4a51000000000, 0x9184e72a00000000,
    0xb5e620f480000000, 0xe35fa931a0000000, 0x8e1bc9bf04000000,
    0xb1a2bc2ec5000000, 0xde0b6b3a76400000, 0x8ac7230489e80000,
    0xad78ebc5ac620000, 0xd8d726b7177a8000, 0x878678326eac9000,
    0xa968163f0a57b400, 0xd3c21bcecceda100, 0x84595161401484a0,
    0xa56fa5b99019a5c8, 0xcecb8f27f4200f3a, 0x813f3978f8940984,
    0xa18f07d736b90be5, 0xc9f2c9cd04674edf, 0xfc6f7c4045812296,
    0x9dc5ada82b70b59e, 0xc5371912364ce305, 0xf684df56c3e01bc7,
    0x9a130b963a6c115c, 0xc097ce7bc90715b3, 0xf0bdc21abb48db20,
    0x96769950b50d88f4, 0xbc143fa4e250eb31, 0xeb194f8e1ae525fd,
    0x92efd1b8d0cf37be, 0xb7abc627050305ae, 0xe596b7b0c643c719,
    0x8f7e32ce7bea5c70, 0xb35dbf821ae4f38c, 0xe0352f62a19e306f,
    0x8c213d9da502de45, 0xaf298d050e4395d7, 0xdaf3f04651d47b4c,
    0x88d8762bf324cd10, 0xab0e93b6efee0054, 0xd5d238a4abe98068,
    0x85a36366eb71f041, 0xa70c3c40a64e6c52, 0xd0cf4b50cfe20766,
    0x82818f1281ed44a0, 0xa321f2d7226895c8, 0xcbea6f8ceb02bb3a,
    0xfee50b7025c36a08, 0x9f4f2726179a2245, 0xc722f0ef9d80aad6,
    0xf8ebad2b84e0d58c, 0x9b934c3b330c8577, 0xc2781f49ffcfa6d5,
    0xf316271c7fc3908b, 0x97edd871cfda3a57, 0xbde94e8e43d0c8ec,
    0xed63a231d4c4fb27, 0x945e455f24fb1cf9, 0xb975d6b6ee39e437,
    0xe7d34c64a9c85d44, 0x90e40fbeea1d3a4b, 0xb51d13aea4a488dd,
    0xe264589a4dcdab15, 0x8d7eb76070a08aed, 0xb0de65388cc8ada8,
    0xdd15fe86affad912, 0x8a2dbf142dfcc7ab, 0xacb92ed9397bf996,
    0xd7e77a8f87daf7fc, 0x86f0ac99b4e8dafd, 0xa8acd7c0222311bd,
    0xd2d80db02aabd62c, 0x83c7088e1aab65db, 0xa4b8cab1a1563f52,
    0xcde6fd5e09abcf27, 0x80b05e5ac60b6178, 0xa0dc75f1778e39d6,
    0xc913936dd571c84c, 0xfb5878494ace3a5f, 0x9d174b2dcec0e47b,
    0xc45d1df942711d9a, 0xf5746577930d6501, 0x9968bf6abbe85f20,
    0xbfc2ef456ae276e9, 0xefb3ab16c59b14a3, 0x95d04aee3b80ece6,
    0xbb445da9ca61281f, 0xea1575143cf97227, 0x924d692ca61be758,
    0xb6e0c377cfa2e12e, 0xe498f455c38b997a, 0x8edf98b59a373fec,
    0xb2977ee300c50fe7, 0xdf3d5e9bc0f653e1, 0x8b865b215899f46d,
    0xae67f1e9aec07188, 0xda01ee641a708dea, 0x884134fe908658b2,
    0xaa51823e34a7eedf, 0xd4e5e2cdc1d1ea96, 0x850fadc09923329e,
    0xa6539930bf6bff46, 0xcfe87f7cef46ff17, 0x81f14fae158c5f6e,
    0xa26da3999aef774a, 0xcb090c8001ab551c, 0xfdcb4fa002162a63,
    0x9e9f11c4014dda7e, 0xc646d63501a1511e, 0xf7d88bc24209a565,
    0x9ae757596946075f, 0xc1a12d2fc3978937, 0xf209787bb47d6b85,
    0x9745eb4d50ce6333, 0xbd176620a501fc00, 0xec5d3fa8ce427b00,
    0x93ba47c980e98ce0, 0xb8a8d9bbe123f018, 0xe6d3102ad96cec1e,
    0x9043ea1ac7e41393, 0xb454e4a179dd1877, 0xe16a1dc9d8545e95,
    0x8ce2529e2734bb1d, 0xb01ae745b101e9e4, 0xdc21a1171d42645d,
    0x899504ae72497eba, 0xabfa45da0edbde69, 0xd6f8d7509292d603,
    0x865b86925b9bc5c2, 0xa7f26836f282b733, 0xd1ef0244af2364ff,
    0x8335616aed761f1f, 0xa402b9c5a8d3a6e7, 0xcd036837130890a1,
    0x802221226be55a65, 0xa02aa96b06deb0fe, 0xc83553c5c8965d3d,
    0xfa42a8b73abbf48d, 0x9c69a97284b578d8, 0xc38413cf25e2d70e,
    0xf46518c2ef5b8cd1, 0x98bf2f79d5993803, 0xbeeefb584aff8604,
    0xeeaaba2e5dbf6785, 0x952ab45cfa97a0b3, 0xba756174393d88e0,
    0xe912b9d1478ceb17, 0x91abb422ccb812ef, 0xb616a12b7fe617aa,
    0xe39c49765fdf9d95, 0x8e41ade9fbebc27d, 0xb1d219647ae6b31c,
    0xde469fbd99a05fe3, 0x8aec23d680043bee, 0xada72ccc20054aea,
    0xd910f7ff28069da4, 0x87aa9aff79042287, 0xa99541bf57452b28,
    0xd3fa922f2d1675f2, 0x847c9b5d7c2e09b7, 0xa59bc234db398c25,
    0xcf02b2c21207ef2f, 0x8161afb94b44f57d, 0xa1ba1ba79e1632dc,
    0xca28a291859bbf93, 0xfcb2cb35e702af78, 0x9defbf01b061adab,
    0xc56baec21c7a1916, 0xf6c69a72a3989f5c, 0x9a3c2087a63f6399,
    0xc0cb28a98fcf3c80, 0xf0fdf2d3f3c30b9f, 0x969eb7c47859e744,
    0xbc4665b596706115, 0xeb57ff22fc0c795a, 0x9316ff75dd87cbd8,
    0xb7dcbf5354e9bece, 0xe5d3ef282a242e82, 0x8fa475791a569d11,
    0xb38d92d760ec4455, 0xe070f78d3927556b, 0x8c469ab843b89563,
    0xaf58416654a6babb, 0xdb2e51bfe9d0696a, 0x88fcf317f22241e2,
    0xab3c2fddeeaad25b, 0xd60b3bd56a5586f2, 0x85c7056562757457,
    0xa738c6bebb12d16d, 0xd106f86e69d785c8, 0x82a45b450226b39d,
    0xa34d721642b06084, 0xcc20ce9bd35c78a5, 0xff290242c83396ce,
    0x9f79a169bd203e41, 0xc75809c42c684dd1, 0xf92e0c3537826146,
    0x9bbcc7a142b17ccc, 0xc2abf989935ddbfe, 0xf356f7ebf83552fe,
    0x98165af37b2153df, 0xbe1bf1b059e9a8d6, 0xeda2ee1c7064130c,
    0x9485d4d1c63e8be8, 0xb9a74a0637ce2ee1, 0xe8111c87c5c1ba9a,
    0x910ab1d4db9914a0, 0xb54d5e4a127f59c8, 0xe2a0b5dc971f303a,
    0x8da471a9de737e24, 0xb10d8e1456105dad, 0xdd50f1996b947519,
    0x8a5296ffe33cc930, 0xace73cbfdc0bfb7b, 0xd8210befd30efa5a,
    0x8714a775e3e95c78, 0xa8d9d1535ce3b396, 0xd31045a8341ca07c,
    0x83ea2b892091e44e, 0xa4e4b66b68b65d61, 0xce1de40642e3f4b9,
    0x80d2ae83e9ce78f4, 0xa1075a24e4421731, 0xc94930ae1d529cfd,
    0xfb9b7cd9a4a7443c, 0x9d412e0806e88aa6, 0xc491798a08a2ad4f,
    0xf5b5d7ec8acb58a3, 0x9991a6f3d6bf1766, 0xbff610b0cc6edd3f,
    0xeff394dcff8a948f, 0x95f83d0a1fb69cd9, 0xbb764c4ca7a44410,
    0xea53df5fd18d5514, 0x92746b9be2f8552c, 0xb7118682dbb66a77,
    0xe4d5e82392a40515, 0x8f05b1163ba6832d, 0xb2c71d5bca9023f8,
    0xdf78e4b2bd342cf7, 0x8bab8eefb6409c1a, 0xae9672aba3d0c321,
    0xda3c0f568cc4f3e9, 0x8865899617fb1871, 0xaa7eebfb9df9de8e,
    0xd51ea6fa85785631, 0x8533285c936b35df, 0xa67ff273b8460357,
    0xd01fef10a657842c, 0x8213f56a67f6b29c, 0xa298f2c501f45f43,
    0xcb3f2f7642717713, 0xfe0efb53d30dd4d8, 0x9ec95d1463e8a507,
    0xc67bb4597ce2ce49, 0xf81aa16fdc1b81db, 0x9b10a4e5e9913129,
    0xc1d4ce1f63f57d73, 0xf24a01a73cf2dcd0, 0x976e41088617ca02,
    0xbd49d14aa79dbc82, 0xec9c459d51852ba3, 0x93e1ab8252f33b46,
    0xb8da1662e7b00a17, 0xe7109bfba19c0c9d, 0x906a617d450187e2,
    0xb484f9dc9641e9db, 0xe1a63853bbd26451, 0x8d07e33455637eb3,
    0xb049dc016abc5e60, 0xdc5c5301c56b75f7, 0x89b9b3e11b6329bb,
    0xac2820d9623bf429, 0xd732290fbacaf134, 0x867f59a9d4bed6c0,
    0xa81f301449ee8c70, 0xd226fc195c6a2f8c, 0x83585d8fd9c25db8,
    0xa42e74f3d032f526, 0xcd3a1230c43fb26f, 0x80444b5e7aa7cf85,
    0xa0555e361951c367, 0xc86ab5c39fa63441, 0xfa856334878fc151,
    0x9c935e00d4b9d8d2, 0xc3b8358109e84f07, 0xf4a642e14c6262c9,
    0x98e7e9cccfbd7dbe, 0xbf21e44003acdd2d, 0xeeea5d5004981478,
    0x95527a5202df0ccb, 0xbaa718e68396cffe, 0xe950df20247c83fd,
    0x91d28b7416cdd27e, 0xb6472e511c81471e, 0xe3d8f9e563a198e5,
    0x8e679c2f5e44ff8f, 0xb201833b35d63f73, 0xde81e40a034bcf50,
    0x8b112e86420f6192, 0xadd57a27d29339f6, 0xd94ad8b1c7380874,
    0x87cec76f1c830549, 0xa9c2794ae3a3c69b, 0xd433179d9c8cb841,
    0x849feec281d7f329, 0xa5c7ea73224deff3, 0xcf39e50feae16bf0,
    0x81842f29f2cce376, 0xa1e53af46f801c53, 0xca5e89b18b602368,
    0xfcf62c1dee382c42, 0x9e19db92b4e31ba9, 0xc5a05277621be294,
    0xf70867153aa2db39, 0x9a65406d44a5c903, 0xc0fe908895cf3b44,
    0xf13e34aabb430a15, 0x96c6e0eab509e64d,
};

// 5^j for j in [0, 22]: the divisors of the tie test for large values.
constexpr u64 kPow5[23] = {
    1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull,
    1953125ull, 9765625ull, 48828125ull, 244140625ull, 1220703125ull,
    6103515625ull, 30517578125ull, 152587890625ull, 762939453125ull,
    3814697265625ull, 19073486328125ull, 95367431640625ull,
    476837158203125ull, 2384185791015625ull};

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// "e-99" ... "e+99", the exponents of two digits.
struct Exp2 {
  char s[199][4];
  constexpr Exp2() : s() {
    for (int e = -99; e <= 99; ++e) {
      const int a = e < 0 ? -e : e;
      s[e + 99][0] = 'e';
      s[e + 99][1] = e < 0 ? '-' : '+';
      s[e + 99][2] = static_cast<char>('0' + a / 10);
      s[e + 99][3] = static_cast<char>('0' + a % 10);
    }
  }
};
constexpr Exp2 kExp2;

// The binary point of the scaled value in the high word of the product.
constexpr int kFrac = 39;

inline void put_pair(char* p, u64 n) { std::memcpy(p, kPairs + 2 * n, 2); }

// The open window of the rounding (see the top of the file): 1 to round up,
// 0 to round down, -1 when only an exact conversion can tell. bits are the
// bits of v, k the power of ten taken, eight whether X had eight digits, q
// the digits before rounding, g and half as above, lo the low word of Q.
int decide_open(u64 bits, int k, bool eight, u64 q, u64 g, u64 half,
                u64 lo) {
  if (k >= 0 && k <= 27) {
    if (g != half) return 0;
    return lo != 0 || (q & 1) != 0;
  }
  const int j = k - (eight ? 1 : 0);
  if (j >= 0 || j < -22) return -1;
  // Here |v| >= 10^7, so v is normal.
  u64 m = (bits & ((u64{1} << 52) - 1)) | (u64{1} << 52);
  int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
  const int t = __builtin_ctzll(m);
  m >>= t;
  e += t;
  if (e != -j - 1 || m % kPow5[-j] != 0) return -1;
  return (q & 1) != 0;
}

char* put_open(char* p, double v);

// The whole conversion. The fast instance hands a value in the open window
// to put_open, which runs the same steps again with kOpen set and settles
// the window, so the common path makes no call that must return.
template <bool kOpen>
inline char* put_core(char* p, double v) {
  u64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  const bool neg = (bits >> 63) != 0;
  const unsigned be = static_cast<unsigned>(bits >> 52) & 0x7ff;
  const u64 frac = bits & ((u64{1} << 52) - 1);
  if (be == 0x7ff) {
    std::memcpy(p, frac != 0 ? (neg ? "-NAN" : "+NAN") : (neg ? "-INF" : "+INF"),
                4);
    return p + 4;
  }
  char* const start = p;
  *p = '-';
  p += neg;

  u64 m53;  // |v| = m53 * 2^(L-52), m53 in [2^52, 2^53)
  int lg;   // L = floor(log2 |v|)
  if (be != 0) {
    m53 = frac | (u64{1} << 52);
    lg = static_cast<int>(be) - 1023;
  } else if (frac != 0) {
    const int z = __builtin_clzll(frac);
    m53 = frac << (z - 11);
    lg = -1011 - z;
  } else {
    std::memcpy(p, "0.000000e+00", 12);
    return p + 12;
  }

  // Right shifts of negative ints are floors with every compiler used here.
  int ex = (lg * 78913) >> 18;                    // E = floor(L * log10 2)
  const int k = 6 - ex;
  const int b = (k * 1741647) >> 19;              // floor(k * log2 10)
  const u128 prod =
      static_cast<u128>(m53 << (lg + b - 12)) * kPow10[k - kPowMin];
  const u64 hi = static_cast<u64>(prod >> 64);
  const u64 n = hi >> kFrac;
  const u64 below = hi & ((u64{1} << kFrac) - 1);

  // Seven digits: q = n, g = below, half = 2^(F-1). Eight: q = n / 10,
  // g = (n mod 10) * 2^F + below, half = 5 * 2^F. Both as one expression,
  // with masks, so that no branch depends on the digit count.
  const u64 eight = u64{0} - (n >= 10000000);
  u64 q = n ^ ((n ^ (n / 10)) & eight);
  const u64 div = 1 + (9 & eight);
  const u64 g = ((n - q * div) << kFrac) | below;
  const u64 half = div << (kFrac - 1);
  ex += static_cast<int>(eight & 1);
  if (g - (half - 1) >= 2) {
    q += g > half;
  } else if (!kOpen) {
    return put_open(start, v);
  } else {
    const int up =
        decide_open(bits, k, eight != 0, q, g, half, static_cast<u64>(prod));
    if (up < 0) {
      return std::to_chars(start, start + kNumMax, v,
                           std::chars_format::scientific, 6)
          .ptr;
    }
    q += static_cast<u64>(up);
  }
  if (q == 10000000) {
    q = 1000000;
    ++ex;
  }

  constexpr int kFix = 48;
  constexpr u64 kFixMask = (u64{1} << kFix) - 1;
  u64 y = q * (((u64{1} << kFix) + 999999) / 1000000);
  p[0] = static_cast<char>('0' + (y >> kFix));
  p[1] = '.';
  y = (y & kFixMask) * 100;
  put_pair(p + 2, y >> kFix);
  y = (y & kFixMask) * 100;
  put_pair(p + 4, y >> kFix);
  y = (y & kFixMask) * 100;
  put_pair(p + 6, y >> kFix);
  if (static_cast<unsigned>(ex + 99) < 199) {
    std::memcpy(p + 8, kExp2.s[ex + 99], 4);
    return p + 12;
  }
  p[8] = 'e';
  p[9] = ex < 0 ? '-' : '+';
  const u64 ae = static_cast<u64>(ex < 0 ? -ex : ex);
  p[10] = static_cast<char>('0' + ae / 100);
  put_pair(p + 11, ae % 100);
  return p + 13;
}

__attribute__((noinline, cold)) char* put_open(char* p, double v) {
  return put_core<true>(p, v);
}

}  // namespace

char* put_e6(char* p, double v) { return put_core<false>(p, v); }
