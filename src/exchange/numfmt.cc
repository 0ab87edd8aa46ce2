// put_e6: a double in "%.6e" form by fixed-precision scaling with a cached
// power of ten, a proven error bound, and an exact fallback.
//
// Exponent. A finite nonzero |v| is m * 2^(L-52) with m in [2^52, 2^53)
// (subnormals normalized) and L = floor(log2 |v|). E0 = floor(L * log10 2)
// gives 10^E0 <= 2^L <= |v| < 2^(L+1) < 2 * 10^(E0+1), so the decimal
// exponent E is E0 or E0 + 1; comparing the bits of |v| with those of the
// least double >= 10^(E0+1) (positive doubles order like their bits) says
// which. Then X = |v| * 10^k with k = 6 - E lies in [10^6, 10^7).
//
// Scaling. kPow10 holds P = round(10^k * 2^(63-b)) with b = floor(k log2 10),
// so P is in [2^63, 2^64) and off by at most 1/2. The mantissa, shifted left
// by s = L + b - 12 (always 6 to 11, so it stays below 2^64), times P is one
// exact 64x64->128-bit product Q whose high word hi is X * 2^39. Let T be the
// same product with the unrounded power: |Q - T| <= (m * 2^s) / 2 < 2^63, so
// T / 2^64 lies in (hi - 1/2, hi + 3/2). The high word alone knows X to 3/2
// units of 2^-39.
//
// Rounding. The digits are n = hi >> 39; what decides the last one is
// g = hi mod 2^39 against half = 2^38. The true g* satisfies
// g - 1/2 < g* < g + 3/2, hence
//   g <= half - 2  ->  g* < half: round down;
//   g >= half + 1  ->  g* > half: round up;
// and only g in {half - 1, half} is open, a window of 2^-38 in X around the
// half. Exact ties land there, which sums of two floats often are
// (123456.25 -> 1.234562e+05), and other values with a chance near 2^-38.
//
// The open window is settled exactly, or handed on:
// - for k in [0, 27], 5^k < 2^63, so P is exact, Q = T, and g* = g + lo/2^64
//   with lo the low word of Q: the tie is g == half with lo == 0;
// - otherwise X is a tie exactly when it is a half-integer. With |v| = m' * 2^e
//   and m' odd: for k >= 0 that needs m' * 5^k < 2 * 10^7, impossible beyond
//   k = 10, so never here; for k < 0 it holds iff e = -k - 1 and 5^-k divides
//   m', which m' < 2^53 allows only for -k <= 22.
// Ties round to even. Anything else in the window is written by
// std::to_chars, which is exact; values that are sums of two floats never
// get there.
//
// A carry out of 9999999 gives 1000000 and one more in the exponent (an
// approximate n of 999999 always rounds up to 1000000, which is right).
//
// Digits. y = q * ceil(2^48 / 10^6) has the first digit as its integer
// part; each time the 48-bit fraction is multiplied by 1000 the integer part
// is the next three digits. The excess of the constant over 2^48 / 10^6,
// times q, times 10^6 stays below 2^48, so every digit is exact.
#include "exchange/numfmt.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

// kPow10[k - kPowMin] = round(10^k * 2^(63 - floor(k * log2 10))), rounded to
// nearest with exact integer arithmetic, for every k = 6 - E a double needs:
// from DBL_MAX (E = 308) to the least subnormal (E = -324). The entries for
// k in [0, 27] are exact. They can be made again with
//   python3 -c "from fractions import Fraction as F
//   for k in range(-302, 331):
//     b = (10**k).bit_length()-1 if k >= 0 else -(10**-k-1).bit_length()
//     print('0x%016x,' % round(F(10)**k * F(2)**(63-b)))"
constexpr int kPowMin = -302;
constexpr int kPowMax = 330;
constexpr u64 kPow10[kPowMax - kPowMin + 1] = {
    0xdb71e91432b1a24b, 0x892731ac9faf056f, 0xab70fe17c79ac6ca,
    0xd64d3d9db981787d, 0x85f0468293f0eb4e, 0xa76c582338ed2622,
    0xd1476e2c07286faa, 0x82cca4db847945ca, 0xa37fce126597973d,
    0xcc5fc196fefd7d0c, 0xff77b1fcbebcdc4f, 0x9faacf3df73609b1,
    0xc795830d75038c1e, 0xf97ae3d0d2446f25, 0x9becce62836ac577,
    0xc2e801fb244576d5, 0xf3a20279ed56d48a, 0x9845418c345644d7,
    0xbe5691ef416bd60c, 0xedec366b11c6cb8f, 0x94b3a202eb1c3f39,
    0xb9e08a83a5e34f08, 0xe858ad248f5c22ca, 0x91376c36d99995be,
    0xb58547448ffffb2e, 0xe2e69915b3fff9f9, 0x8dd01fad907ffc3c,
    0xb1442798f49ffb4b, 0xdd95317f31c7fa1d, 0x8a7d3eef7f1cfc52,
    0xad1c8eab5ee43b67, 0xd863b256369d4a41, 0x873e4f75e2224e68,
    0xa90de3535aaae202, 0xd3515c2831559a83, 0x8412d9991ed58092,
    0xa5178fff668ae0b6, 0xce5d73ff402d98e4, 0x80fa687f881c7f8e,
    0xa139029f6a239f72, 0xc987434744ac874f, 0xfbe9141915d7a922,
    0x9d71ac8fada6c9b5, 0xc4ce17b399107c23, 0xf6019da07f549b2b,
    0x99c102844f94e0fb, 0xc0314325637a193a, 0xf03d93eebc589f88,
    0x96267c7535b763b5, 0xbbb01b9283253ca3, 0xea9c227723ee8bcb,
    0x92a1958a7675175f, 0xb749faed14125d37, 0xe51c79a85916f485,
    0x8f31cc0937ae58d3, 0xb2fe3f0b8599ef08, 0xdfbdcece67006ac9,
    0x8bd6a141006042be, 0xaecc49914078536d, 0xda7f5bf590966849,
    0x888f99797a5e012d, 0xaab37fd7d8f58179, 0xd5605fcdcf32e1d7,
    0x855c3be0a17fcd26, 0xa6b34ad8c9dfc070, 0xd0601d8efc57b08c,
    0x823c12795db6ce57, 0xa2cb1717b52481ed, 0xcb7ddcdda26da269,
    0xfe5d54150b090b03, 0x9efa548d26e5a6e2, 0xc6b8e9b0709f109a,
    0xf867241c8cc6d4c1, 0x9b407691d7fc44f8, 0xc21094364dfb5637,
    0xf294b943e17a2bc4, 0x979cf3ca6cec5b5b, 0xbd8430bd08277231,
    0xece53cec4a314ebe, 0x940f4613ae5ed137, 0xb913179899f68584,
    0xe757dd7ec07426e5, 0x9096ea6f3848984f, 0xb4bca50b065abe63,
    0xe1ebce4dc7f16dfc, 0x8d3360f09cf6e4bd, 0xb080392cc4349ded,
    0xdca04777f541c568, 0x89e42caaf9491b61, 0xac5d37d5b79b6239,
    0xd77485cb25823ac7, 0x86a8d39ef77164bd, 0xa8530886b54dbdec,
    0xd267caa862a12d67, 0x8380dea93da4bc60, 0xa46116538d0deb78,
    0xcd795be870516656, 0x806bd9714632dff6, 0xa086cfcd97bf97f4,
    0xc8a883c0fdaf7df0, 0xfad2a4b13d1b5d6c, 0x9cc3a6eec6311a64,
    0xc3f490aa77bd60fd, 0xf4f1b4d515acb93c, 0x991711052d8bf3c5,
    0xbf5cd54678eef0b7, 0xef340a98172aace5, 0x9580869f0e7aac0f,
    0xbae0a846d2195713, 0xe998d258869facd7, 0x91ff83775423cc06,
    0xb67f6455292cbf08, 0xe41f3d6a7377eeca, 0x8e938662882af53e,
    0xb23867fb2a35b28e, 0xdec681f9f4c31f31, 0x8b3c113c38f9f37f,
    0xae0b158b4738705f, 0xd98ddaee19068c76, 0x87f8a8d4cfa417ca,
    0xa9f6d30a038d1dbc, 0xd47487cc8470652b, 0x84c8d4dfd2c63f3b,
    0xa5fb0a17c777cf0a, 0xcf79cc9db955c2cc, 0x81ac1fe293d599c0,
    0xa21727db38cb0030, 0xca9cf1d206fdc03c, 0xfd442e4688bd304b,
    0x9e4a9cec15763e2f, 0xc5dd44271ad3cdba, 0xf7549530e188c129,
    0x9a94dd3e8cf578ba, 0xc13a148e3032d6e8, 0xf18899b1bc3f8ca2,
    0x96f5600f15a7b7e5, 0xbcb2b812db11a5de, 0xebdf661791d60f56,
    0x936b9fcebb25c996, 0xb84687c269ef3bfb, 0xe65829b3046b0afa,
    0x8ff71a0fe2c2e6dc, 0xb3f4e093db73a093, 0xe0f218b8d25088b8,
    0x8c974f7383725573, 0xafbd2350644eead0, 0xdbac6c247d62a584,
    0x894bc396ce5da772, 0xab9eb47c81f5114f, 0xd686619ba27255a3,
    0x8613fd0145877586, 0xa798fc4196e952e7, 0xd17f3b51fca3a7a1,
    0x82ef85133de648c5, 0xa3ab66580d5fdaf6, 0xcc963fee10b7d1b3,
    0xffbbcfe994e5c620, 0x9fd561f1fd0f9bd4, 0xc7caba6e7c5382c9,
    0xf9bd690a1b68637b, 0x9c1661a651213e2d, 0xc31bfa0fe5698db8,
    0xf3e2f893dec3f126, 0x986ddb5c6b3a76b8, 0xbe89523386091466,
    0xee2ba6c0678b597f, 0x94db483840b717f0, 0xba121a4650e4ddec,
    0xe896a0d7e51e1566, 0x915e2486ef32cd60, 0xb5b5ada8aaff80b8,
    0xe3231912d5bf60e6, 0x8df5efabc5979c90, 0xb1736b96b6fd83b4,
    0xddd0467c64bce4a1, 0x8aa22c0dbef60ee4, 0xad4ab7112eb3929e,
    0xd89d64d57a607745, 0x87625f056c7c4a8b, 0xa93af6c6c79b5d2e,
    0xd389b47879823479, 0x843610cb4bf160cc, 0xa54394fe1eedb8ff,
    0xce947a3da6a9273e, 0x811ccc668829b887, 0xa163ff802a3426a9,
    0xc9bcff6034c13053, 0xfc2c3f3841f17c68, 0x9d9ba7832936edc1,
    0xc5029163f384a931, 0xf64335bcf065d37d, 0x99ea0196163fa42e,
    0xc06481fb9bcf8d3a, 0xf07da27a82c37088, 0x964e858c91ba2655,
    0xbbe226efb628afeb, 0xeadab0aba3b2dbe5, 0x92c8ae6b464fc96f,
    0xb77ada0617e3bbcb, 0xe55990879ddcaabe, 0x8f57fa54c2a9eab7,
    0xb32df8e9f3546564, 0xdff9772470297ebd, 0x8bfbea76c619ef36,
    0xaefae51477a06b04, 0xdab99e59958885c5, 0x88b402f7fd75539b,
    0xaae103b5fcd2a882, 0xd59944a37c0752a2, 0x857fcae62d8493a5,
    0xa6dfbd9fb8e5b88f, 0xd097ad07a71f26b2, 0x825ecc24c8737830,
    0xa2f67f2dfa90563b, 0xcbb41ef979346bca, 0xfea126b7d78186bd,
    0x9f24b832e6b0f436, 0xc6ede63fa05d3144, 0xf8a95fcf88747d94,
    0x9b69dbe1b548ce7d, 0xc24452da229b021c, 0xf2d56790ab41c2a3,
    0x97c560ba6b0919a6, 0xbdb6b8e905cb600f, 0xed246723473e3813,
    0x9436c0760c86e30c, 0xb94470938fa89bcf, 0xe7958cb87392c2c3,
    0x90bd77f3483bb9ba, 0xb4ecd5f01a4aa828, 0xe2280b6c20dd5232,
    0x8d590723948a535f, 0xb0af48ec79ace837, 0xdcdb1b2798182245,
    0x8a08f0f8bf0f156b, 0xac8b2d36eed2dac6, 0xd7adf884aa879177,
    0x86ccbb52ea94baeb, 0xa87fea27a539e9a5, 0xd29fe4b18e88640f,
    0x83a3eeeef9153e89, 0xa48ceaaab75a8e2b, 0xcdb02555653131b6,
    0x808e17555f3ebf12, 0xa0b19d2ab70e6ed6, 0xc8de047564d20a8c,
    0xfb158592be068d2f, 0x9ced737bb6c4183d, 0xc428d05aa4751e4d,
    0xf53304714d9265e0, 0x993fe2c6d07b7fac, 0xbf8fdb78849a5f97,
    0xef73d256a5c0f77d, 0x95a8637627989aae, 0xbb127c53b17ec159,
    0xe9d71b689dde71b0, 0x9226712162ab070e, 0xb6b00d69bb55c8d1,
    0xe45c10c42a2b3b06, 0x8eb98a7a9a5b04e3, 0xb267ed1940f1c61c,
    0xdf01e85f912e37a3, 0x8b61313bbabce2c6, 0xae397d8aa96c1b78,
    0xd9c7dced53c72256, 0x881cea14545c7575, 0xaa242499697392d3,
    0xd4ad2dbfc3d07788, 0x84ec3c97da624ab5, 0xa6274bbdd0fadd62,
    0xcfb11ead453994ba, 0x81ceb32c4b43fcf5, 0xa2425ff75e14fc32,
    0xcad2f7f5359a3b3e, 0xfd87b5f28300ca0e, 0x9e74d1b791e07e48,
    0xc612062576589ddb, 0xf79687aed3eec551, 0x9abe14cd44753b53,
    0xc16d9a0095928a27, 0xf1c90080baf72cb1, 0x971da05074da7bef,
    0xbce5086492111aeb, 0xec1e4a7db69561a5, 0x9392ee8e921d5d07,
    0xb877aa3236a4b449, 0xe69594bec44de15b, 0x901d7cf73ab0acd9,
    0xb424dc35095cd80f, 0xe12e13424bb40e13, 0x8cbccc096f5088cc,
    0xafebff0bcb24aaff, 0xdbe6fecebdedd5bf, 0x89705f4136b4a597,
    0xabcc77118461cefd, 0xd6bf94d5e57a42bc, 0x8637bd05af6c69b6,
    0xa7c5ac471b478423, 0xd1b71758e219652c, 0x83126e978d4fdf3b,
    0xa3d70a3d70a3d70a, 0xcccccccccccccccd, 0x8000000000000000,
    0xa000000000000000, 0xc800000000000000, 0xfa00000000000000,
    0x9c40000000000000, 0xc350000000000000, 0xf424000000000000,
    0x9896800000000000, 0xbebc200000000000, 0xee6b280000000000,
    0x9502f90000000000, 0xba43b74000000000, 0xe8d4a51000000000,
    0x9184e72a00000000, 0xb5e620f480000000, 0xe35fa931a0000000,
    0x8e1bc9bf04000000, 0xb1a2bc2ec5000000, 0xde0b6b3a76400000,
    0x8ac7230489e80000, 0xad78ebc5ac620000, 0xd8d726b7177a8000,
    0x878678326eac9000, 0xa968163f0a57b400, 0xd3c21bcecceda100,
    0x84595161401484a0, 0xa56fa5b99019a5c8, 0xcecb8f27f4200f3a,
    0x813f3978f8940984, 0xa18f07d736b90be5, 0xc9f2c9cd04674edf,
    0xfc6f7c4045812296, 0x9dc5ada82b70b59e, 0xc5371912364ce305,
    0xf684df56c3e01bc7, 0x9a130b963a6c115c, 0xc097ce7bc90715b3,
    0xf0bdc21abb48db20, 0x96769950b50d88f4, 0xbc143fa4e250eb31,
    0xeb194f8e1ae525fd, 0x92efd1b8d0cf37be, 0xb7abc627050305ae,
    0xe596b7b0c643c719, 0x8f7e32ce7bea5c70, 0xb35dbf821ae4f38c,
    0xe0352f62a19e306f, 0x8c213d9da502de45, 0xaf298d050e4395d7,
    0xdaf3f04651d47b4c, 0x88d8762bf324cd10, 0xab0e93b6efee0054,
    0xd5d238a4abe98068, 0x85a36366eb71f041, 0xa70c3c40a64e6c52,
    0xd0cf4b50cfe20766, 0x82818f1281ed44a0, 0xa321f2d7226895c8,
    0xcbea6f8ceb02bb3a, 0xfee50b7025c36a08, 0x9f4f2726179a2245,
    0xc722f0ef9d80aad6, 0xf8ebad2b84e0d58c, 0x9b934c3b330c8577,
    0xc2781f49ffcfa6d5, 0xf316271c7fc3908b, 0x97edd871cfda3a57,
    0xbde94e8e43d0c8ec, 0xed63a231d4c4fb27, 0x945e455f24fb1cf9,
    0xb975d6b6ee39e437, 0xe7d34c64a9c85d44, 0x90e40fbeea1d3a4b,
    0xb51d13aea4a488dd, 0xe264589a4dcdab15, 0x8d7eb76070a08aed,
    0xb0de65388cc8ada8, 0xdd15fe86affad912, 0x8a2dbf142dfcc7ab,
    0xacb92ed9397bf996, 0xd7e77a8f87daf7fc, 0x86f0ac99b4e8dafd,
    0xa8acd7c0222311bd, 0xd2d80db02aabd62c, 0x83c7088e1aab65db,
    0xa4b8cab1a1563f52, 0xcde6fd5e09abcf27, 0x80b05e5ac60b6178,
    0xa0dc75f1778e39d6, 0xc913936dd571c84c, 0xfb5878494ace3a5f,
    0x9d174b2dcec0e47b, 0xc45d1df942711d9a, 0xf5746577930d6501,
    0x9968bf6abbe85f20, 0xbfc2ef456ae276e9, 0xefb3ab16c59b14a3,
    0x95d04aee3b80ece6, 0xbb445da9ca61281f, 0xea1575143cf97227,
    0x924d692ca61be758, 0xb6e0c377cfa2e12e, 0xe498f455c38b997a,
    0x8edf98b59a373fec, 0xb2977ee300c50fe7, 0xdf3d5e9bc0f653e1,
    0x8b865b215899f46d, 0xae67f1e9aec07188, 0xda01ee641a708dea,
    0x884134fe908658b2, 0xaa51823e34a7eedf, 0xd4e5e2cdc1d1ea96,
    0x850fadc09923329e, 0xa6539930bf6bff46, 0xcfe87f7cef46ff17,
    0x81f14fae158c5f6e, 0xa26da3999aef774a, 0xcb090c8001ab551c,
    0xfdcb4fa002162a63, 0x9e9f11c4014dda7e, 0xc646d63501a1511e,
    0xf7d88bc24209a565, 0x9ae757596946075f, 0xc1a12d2fc3978937,
    0xf209787bb47d6b85, 0x9745eb4d50ce6333, 0xbd176620a501fc00,
    0xec5d3fa8ce427b00, 0x93ba47c980e98ce0, 0xb8a8d9bbe123f018,
    0xe6d3102ad96cec1e, 0x9043ea1ac7e41393, 0xb454e4a179dd1877,
    0xe16a1dc9d8545e95, 0x8ce2529e2734bb1d, 0xb01ae745b101e9e4,
    0xdc21a1171d42645d, 0x899504ae72497eba, 0xabfa45da0edbde69,
    0xd6f8d7509292d603, 0x865b86925b9bc5c2, 0xa7f26836f282b733,
    0xd1ef0244af2364ff, 0x8335616aed761f1f, 0xa402b9c5a8d3a6e7,
    0xcd036837130890a1, 0x802221226be55a65, 0xa02aa96b06deb0fe,
    0xc83553c5c8965d3d, 0xfa42a8b73abbf48d, 0x9c69a97284b578d8,
    0xc38413cf25e2d70e, 0xf46518c2ef5b8cd1, 0x98bf2f79d5993803,
    0xbeeefb584aff8604, 0xeeaaba2e5dbf6785, 0x952ab45cfa97a0b3,
    0xba756174393d88e0, 0xe912b9d1478ceb17, 0x91abb422ccb812ef,
    0xb616a12b7fe617aa, 0xe39c49765fdf9d95, 0x8e41ade9fbebc27d,
    0xb1d219647ae6b31c, 0xde469fbd99a05fe3, 0x8aec23d680043bee,
    0xada72ccc20054aea, 0xd910f7ff28069da4, 0x87aa9aff79042287,
    0xa99541bf57452b28, 0xd3fa922f2d1675f2, 0x847c9b5d7c2e09b7,
    0xa59bc234db398c25, 0xcf02b2c21207ef2f, 0x8161afb94b44f57d,
    0xa1ba1ba79e1632dc, 0xca28a291859bbf93, 0xfcb2cb35e702af78,
    0x9defbf01b061adab, 0xc56baec21c7a1916, 0xf6c69a72a3989f5c,
    0x9a3c2087a63f6399, 0xc0cb28a98fcf3c80, 0xf0fdf2d3f3c30b9f,
    0x969eb7c47859e744, 0xbc4665b596706115, 0xeb57ff22fc0c795a,
    0x9316ff75dd87cbd8, 0xb7dcbf5354e9bece, 0xe5d3ef282a242e82,
    0x8fa475791a569d11, 0xb38d92d760ec4455, 0xe070f78d3927556b,
    0x8c469ab843b89563, 0xaf58416654a6babb, 0xdb2e51bfe9d0696a,
    0x88fcf317f22241e2, 0xab3c2fddeeaad25b, 0xd60b3bd56a5586f2,
    0x85c7056562757457, 0xa738c6bebb12d16d, 0xd106f86e69d785c8,
    0x82a45b450226b39d, 0xa34d721642b06084, 0xcc20ce9bd35c78a5,
    0xff290242c83396ce, 0x9f79a169bd203e41, 0xc75809c42c684dd1,
    0xf92e0c3537826146, 0x9bbcc7a142b17ccc, 0xc2abf989935ddbfe,
    0xf356f7ebf83552fe, 0x98165af37b2153df, 0xbe1bf1b059e9a8d6,
    0xeda2ee1c7064130c, 0x9485d4d1c63e8be8, 0xb9a74a0637ce2ee1,
    0xe8111c87c5c1ba9a, 0x910ab1d4db9914a0, 0xb54d5e4a127f59c8,
    0xe2a0b5dc971f303a, 0x8da471a9de737e24, 0xb10d8e1456105dad,
    0xdd50f1996b947519, 0x8a5296ffe33cc930, 0xace73cbfdc0bfb7b,
    0xd8210befd30efa5a, 0x8714a775e3e95c78, 0xa8d9d1535ce3b396,
    0xd31045a8341ca07c, 0x83ea2b892091e44e, 0xa4e4b66b68b65d61,
    0xce1de40642e3f4b9, 0x80d2ae83e9ce78f4, 0xa1075a24e4421731,
    0xc94930ae1d529cfd, 0xfb9b7cd9a4a7443c, 0x9d412e0806e88aa6,
    0xc491798a08a2ad4f, 0xf5b5d7ec8acb58a3, 0x9991a6f3d6bf1766,
    0xbff610b0cc6edd3f, 0xeff394dcff8a948f, 0x95f83d0a1fb69cd9,
    0xbb764c4ca7a44410, 0xea53df5fd18d5514, 0x92746b9be2f8552c,
    0xb7118682dbb66a77, 0xe4d5e82392a40515, 0x8f05b1163ba6832d,
    0xb2c71d5bca9023f8, 0xdf78e4b2bd342cf7, 0x8bab8eefb6409c1a,
    0xae9672aba3d0c321, 0xda3c0f568cc4f3e9, 0x8865899617fb1871,
    0xaa7eebfb9df9de8e, 0xd51ea6fa85785631, 0x8533285c936b35df,
    0xa67ff273b8460357, 0xd01fef10a657842c, 0x8213f56a67f6b29c,
    0xa298f2c501f45f43, 0xcb3f2f7642717713, 0xfe0efb53d30dd4d8,
    0x9ec95d1463e8a507, 0xc67bb4597ce2ce49, 0xf81aa16fdc1b81db,
    0x9b10a4e5e9913129, 0xc1d4ce1f63f57d73, 0xf24a01a73cf2dcd0,
    0x976e41088617ca02, 0xbd49d14aa79dbc82, 0xec9c459d51852ba3,
    0x93e1ab8252f33b46, 0xb8da1662e7b00a17, 0xe7109bfba19c0c9d,
    0x906a617d450187e2, 0xb484f9dc9641e9db, 0xe1a63853bbd26451,
    0x8d07e33455637eb3, 0xb049dc016abc5e60, 0xdc5c5301c56b75f7,
    0x89b9b3e11b6329bb, 0xac2820d9623bf429, 0xd732290fbacaf134,
    0x867f59a9d4bed6c0, 0xa81f301449ee8c70, 0xd226fc195c6a2f8c,
    0x83585d8fd9c25db8, 0xa42e74f3d032f526, 0xcd3a1230c43fb26f,
    0x80444b5e7aa7cf85, 0xa0555e361951c367, 0xc86ab5c39fa63441,
    0xfa856334878fc151, 0x9c935e00d4b9d8d2, 0xc3b8358109e84f07,
    0xf4a642e14c6262c9, 0x98e7e9cccfbd7dbe, 0xbf21e44003acdd2d,
    0xeeea5d5004981478, 0x95527a5202df0ccb, 0xbaa718e68396cffe,
    0xe950df20247c83fd, 0x91d28b7416cdd27e, 0xb6472e511c81471e,
    0xe3d8f9e563a198e5, 0x8e679c2f5e44ff8f, 0xb201833b35d63f73,
    0xde81e40a034bcf50, 0x8b112e86420f6192, 0xadd57a27d29339f6,
    0xd94ad8b1c7380874, 0x87cec76f1c830549, 0xa9c2794ae3a3c69b,
    0xd433179d9c8cb841, 0x849feec281d7f329, 0xa5c7ea73224deff3,
    0xcf39e50feae16bf0, 0x81842f29f2cce376, 0xa1e53af46f801c53,
    0xca5e89b18b602368, 0xfcf62c1dee382c42, 0x9e19db92b4e31ba9,
    0xc5a05277621be294, 0xf70867153aa2db39, 0x9a65406d44a5c903,
    0xc0fe908895cf3b44, 0xf13e34aabb430a15, 0x96c6e0eab509e64d,
};

// kTenUp[e - kTenMin] = the bits of the least double >= 10^e, for e in
// [-323, 308]: |v| >= 10^e exactly when its bits are >= these. Made with
//   python3 -c "from fractions import Fraction as F; import math, struct
//   for e in range(-323, 309):
//     d = float(F(10)**e); d = d if F(d) >= F(10)**e else math.nextafter(d, 1e309)
//     print('0x%016x,' % struct.unpack('<Q', struct.pack('<d', d))[0])"
constexpr int kTenMin = -323;
constexpr u64 kTenUp[308 - kTenMin + 1] = {
    0x0000000000000003, 0x0000000000000015, 0x00000000000000cb,
    0x00000000000007e9, 0x0000000000004f11, 0x00000000000316a3,
    0x00000000001ee257, 0x000000000134d762, 0x000000000c1069ce,
    0x0000000078a42206, 0x00000004b6695433, 0x0000002f201d49fc,
    0x000001d74124e3d2, 0x000012688b70e62c, 0x0000b8157268fdaf,
    0x000730d67819e8d3, 0x0031fa182c40c60e, 0x0066789e3750f791,
    0x009c16c5c5253576, 0x00d18e3b9b37416a, 0x0105f1ca820511c4,
    0x013b6e3d22865635, 0x017124e63593f5e1, 0x01a56e1fc2f8f359,
    0x01dac9a7b3b73030, 0x0210be08d0527e1e, 0x0244ed8b04671da5,
    0x027a28edc580e50e, 0x02b059949b708f29, 0x02e46ff9c24cb2f3,
    0x03198bf832dfdfb0, 0x034feef63f97d79c, 0x0383f559e7bee6c2,
    0x03b8f2b061aea072, 0x03ef2f5c7a1a488e, 0x04237d99cc506d59,
    0x04585d003f6488af, 0x048e74404f3daadb, 0x04c308a831868ac9,
    0x04f7cad23de82d7b, 0x052dbd86cd6238da, 0x05629674405d6388,
    0x05973c115074bc6a, 0x05cd0b15a491eb85, 0x060226ed86db3333,
    0x0636b0a8e8920000, 0x066c5cd322b68000, 0x06a1ba03f5b21000,
    0x06d62884f31e9400, 0x070bb2a62fe63900, 0x07414fa7ddefe3a0,
    0x0775a391d56bdc88, 0x07ab0c764ac6d3aa, 0x07e0e7c9eebc444a,
    0x081521bc6a6b555d, 0x084a6a2b85062ab4, 0x0880825b3323dab1,
    0x08b4a2f1ffecd15d, 0x08e9cbae7fe805b4, 0x09201f4d0ff10390,
    0x0954272053ed4474, 0x098930e868e89591, 0x09bf7d228322baf6,
    0x09f3ae3591f5b4da, 0x0a2899c2f6732210, 0x0a5ec033b40fea94,
    0x0a9338205089f29d, 0x0ac8062864ac6f44, 0x0afe07b27dd78b14,
    0x0b32c4cf8ea6b6ed, 0x0b677603725064a8, 0x0b9d53844ee47dd2,
    0x0bd25432b14ecea3, 0x0c06e93f5da2824c, 0x0c3ca38f350b22df,
    0x0c71e6398126f5cc, 0x0ca65fc7e170b33e, 0x0cdbf7b9d9cce00e,
    0x0d117ad428200c09, 0x0d45d98932280f0b, 0x0d7b4feb7eb212ce,
    0x0db111f32f2f4bc1, 0x0de5566ffafb1eb1, 0x0e1aac0bf9b9e65d,
    0x0e50ab877c142ffa, 0x0e84d6695b193bf9, 0x0eba0c03b1df8af7,
    0x0ef047824f2bb6da, 0x0f245962e2f6a491, 0x0f596fbb9bb44db5,
    0x0f8fcbaa82a16122, 0x0fc3df4a91a4dcb5, 0x0ff8d71d360e13e3,
    0x102f0ce4839198db, 0x1063680ed23aff89, 0x1098421286c9bf6b,
    0x10ce5297287c2f46, 0x1102f39e794d9d8c, 0x1137b08617a104ef,
    0x116d9ca79d89462a, 0x11a281e8c275cbdb, 0x11d72262f3133ed1,
    0x120ceafbafd80e85, 0x124212dd4de70914, 0x12769794a160cb58,
    0x12ac3d79c9b8fe2e, 0x12e1a66c1e139edd, 0x1316100725988694,
    0x134b9408eefea839, 0x13813c85955f2924, 0x13b58ba6fab6f36d,
    0x13eaee90b964b048, 0x1420d51a73deee2d, 0x14550a6110d6a9b8,
    0x148a4cf9550c5426, 0x14c0701bd527b498, 0x14f48c22ca71a1be,
    0x1529af2b7d0e0a2d, 0x15600d7b2e28c65c, 0x159410d9f9b2f7f3,
    0x15c91510781fb5f0, 0x15ff5a549627a36c, 0x16339874ddd8c624,
    0x16687e92154ef7ad, 0x169e9e369aa2b598, 0x16d322e220a5b17f,
    0x1707eb9aa8cf1ddf, 0x173de6815302e556, 0x1772b010d3e1cf56,
    0x17a75c1508da432b, 0x17dd331a4b10d3f6, 0x18123ff06eea847a,
    0x1846cfec8aa52598, 0x187c83e7ad4e6efe, 0x18b1d270cc51055f,
    0x18e6470cff6546b7, 0x191bd8d03f3e9864, 0x1951678227871f3f,
    0x1985c162b168e70f, 0x19bb31bb5dc320d2, 0x19f0ff151a99f483,
    0x1a253eda614071a4, 0x1a5a8e90f9908e0d, 0x1a90991a9bfa58c8,
    0x1ac4bf6142f8eefa, 0x1af9ef3993b72ab9, 0x1b303583fc527ab4,
    0x1b6442e4fb671961, 0x1b99539e3a40dfb9, 0x1bcfa885c8d117a7,
    0x1c03c9539d82aec8, 0x1c38bba884e35a7a, 0x1c6eea92a61c3119,
    0x1ca3529ba7d19eb0, 0x1cd8274291c6065b, 0x1d0e3113363787f2,
    0x1d42deac01e2b4f7, 0x1d779657025b6235, 0x1dad7becc2f23ac2,
    0x1de26d73f9d764ba, 0x1e1708d0f84d3de8, 0x1e4ccb0536608d62,
    0x1e81fee341fc585d, 0x1eb67e9c127b6e75, 0x1eec1e43171a4a12,
    0x1f2192e9ee706e4b, 0x1f55f7a46a0c89de, 0x1f8b758d848fac55,
    0x1fc1297872d9cbb5, 0x1ff573d68f903ea3, 0x202ad0cc33744e4b,
    0x2060c27fa028b0ef, 0x2094f31f8832dd2b, 0x20ca2fe76a3f9475,
    0x21005df0a267bcca, 0x2134756ccb01abfc, 0x216992c7fdc216fb,
    0x219ff779fd329cb9, 0x21d3faac3e3fa1f4, 0x2208f9574dcf8a71,
    0x223f37ad21436d0d, 0x227382cc34ca2428, 0x22a8637f41fcad32,
    0x22de7c5f127bd87f, 0x23130dbb6b8d674f, 0x2347d12a4670c123,
    0x237dc574d80cf16c, 0x23b29b69070816e3, 0x23e7424348ca1c9c,
    0x241d12d41afca3c3, 0x24522bc490dde65a, 0x2486b6b5b5155ff1,
    0x24bc6463225ab7ed, 0x24f1bebdf578b2f4, 0x25262e6d72d6dfb1,
    0x255bba08cf8c979d, 0x2591544581b7dec2, 0x25c5a956e225d673,
    0x25fb13ac9aaf4c0f, 0x2630ec4be0ad8f8a, 0x2665275ed8d8f36c,
    0x269a71368f0f3047, 0x26d086c219697e2d, 0x2704a8729fc3ddb8,
    0x2739d28f47b4d525, 0x277023998cd10538, 0x27a42c7ff0054685,
    0x27d9379fec069827, 0x280f8587e7083e30, 0x2843b374f06526de,
    0x2878a0522c7e7096, 0x28aec866b79e0cbb, 0x28e33d4032c2c7f5,
    0x29180c903f7379f2, 0x294e0fb44f50586f, 0x2982c9d0b1923745,
    0x29b77c44ddf6c516, 0x29ed5b561574765c, 0x2a225915cd68c9fa,
    0x2a56ef5b40c2fc78, 0x2a8cab3210f3bb96, 0x2ac1eaff4a98553e,
    0x2af665bf1d3e6a8d, 0x2b2bff2ee48e0530, 0x2b617f7d4ed8c33e,
    0x2b95df5ca28ef40e, 0x2bcb5733cb32b111, 0x2c0116805effaeab,
    0x2c355c2076bf9a56, 0x2c6ab328946f80eb, 0x2ca0aff95cc5b093,
    0x2cd4dbf7b3f71cb8, 0x2d0a12f5a0f4e3e5, 0x2d404bd984990e70,
    0x2d745ecfe5bf520b, 0x2da97683df2f268e, 0x2ddfd424d6faf031,
    0x2e13e497065cd61f, 0x2e48ddbcc7f40ba7, 0x2e7f152bf9f10e90,
    0x2eb36d3b7c36a91a, 0x2ee8488a5b445361, 0x2f1e5aacf2156839,
    0x2f52f8ac174d6124, 0x2f87b6d71d20b96d, 0x2fbda48ce468e7c8,
    0x2ff286d80ec190dd, 0x3027288e1271f514, 0x305cf2b1970e7259,
    0x309217aefe690778, 0x30c69d9abe034956, 0x30fc45016d841bab,
    0x3131ab20e472914b, 0x316615e91d8f359e, 0x319b9b6364f30305,
    0x31d1411e1f17e1e3, 0x32059165a6ddda5c, 0x323af5bf109550f3,
    0x3270d9976a5d5298, 0x32a50ffd44f4a73e, 0x32da53fc9631d10d,
    0x3310747ddddf22a8, 0x3344919d5556eb52, 0x3379b604aaaca627,
    0x33b011c2eaabe7d8, 0x33e41633a556e1ce, 0x34191bc08eac9a42,
    0x344f62b0b257c0d2, 0x34839dae6f76d884, 0x34b8851a0b548ea4,
    0x34eea6608e29b24d, 0x352327fc58da0f70, 0x3557f1fb6f10934c,
    0x358dee7a4ad4b81f, 0x35c2b50c6ec4f314, 0x35f7624f8a762fd9,
    0x362d3ae36d13bbcf, 0x366244ce242c5561, 0x3696d601ad376aba,
    0x36cc8b8218854568, 0x3701d7314f534b61, 0x37364cfda3281e39,
    0x376be03d0bf225c7, 0x37a16c262777579d, 0x37d5c72fb1552d84,
    0x380b38fb9daa78e5, 0x3841039d428a8b8f, 0x38754484932d2e73,
    0x38aa95a5b7f87a0f, 0x38e09d8792fb4c4a, 0x3914c4e977ba1f5c,
    0x3949f623d5a8a733, 0x398039d665896880, 0x39b4484bfeebc2a0,
    0x39e95a5efea6b348, 0x3a1fb0f6be50601a, 0x3a53ce9a36f23c10,
    0x3a88c240c4aecb14, 0x3abef2d0f5da7dd9, 0x3af357c299a88ea8,
    0x3b282db34012b252, 0x3b5e392010175ee6, 0x3b92e3b40a0e9b50,
    0x3bc79ca10c924224, 0x3bfd83c94fb6d2ad, 0x3c32725dd1d243ac,
    0x3c670ef54646d497, 0x3c9cd2b297d889bd, 0x3cd203af9ee75616,
    0x3d06849b86a12b9c, 0x3d3c25c268497682, 0x3d719799812dea12,
    0x3da5fd7fe1796496, 0x3ddb7cdfd9d7bdbb, 0x3e112e0be826d695,
    0x3e45798ee2308c3a, 0x3e7ad7f29abcaf49, 0x3eb0c6f7a0b5ed8e,
    0x3ee4f8b588e368f1, 0x3f1a36e2eb1c432d, 0x3f50624dd2f1a9fc,
    0x3f847ae147ae147b, 0x3fb999999999999a, 0x3ff0000000000000,
    0x4024000000000000, 0x4059000000000000, 0x408f400000000000,
    0x40c3880000000000, 0x40f86a0000000000, 0x412e848000000000,
    0x416312d000000000, 0x4197d78400000000, 0x41cdcd6500000000,
    0x4202a05f20000000, 0x42374876e8000000, 0x426d1a94a2000000,
    0x42a2309ce5400000, 0x42d6bcc41e900000, 0x430c6bf526340000,
    0x4341c37937e08000, 0x4376345785d8a000, 0x43abc16d674ec800,
    0x43e158e460913d00, 0x4415af1d78b58c40, 0x444b1ae4d6e2ef50,
    0x4480f0cf064dd592, 0x44b52d02c7e14af7, 0x44ea784379d99db5,
    0x45208b2a2c280291, 0x4554adf4b7320335, 0x4589d971e4fe8402,
    0x45c027e72f1f1282, 0x45f431e0fae6d722, 0x46293e5939a08cea,
    0x465f8def8808b025, 0x4693b8b5b5056e17, 0x46c8a6e32246c99d,
    0x46fed09bead87c04, 0x4733426172c74d83, 0x476812f9cf7920e3,
    0x479e17b84357691c, 0x47d2ced32a16a1b2, 0x48078287f49c4a1e,
    0x483d6329f1c35ca5, 0x48725dfa371a19e7, 0x48a6f578c4e0a061,
    0x48dcb2d6f618c879, 0x4911efc659cf7d4c, 0x49466bb7f0435c9f,
    0x497c06a5ec5433c7, 0x49b18427b3b4a05c, 0x49e5e531a0a1c873,
    0x4a1b5e7e08ca3a90, 0x4a511b0ec57e649a, 0x4a8561d276ddfdc1,
    0x4ababa4714957d31, 0x4af0b46c6cdd6e3f, 0x4b24e1878814c9ce,
    0x4b5a19e96a19fc41, 0x4b905031e2503da9, 0x4bc4643e5ae44d13,
    0x4bf97d4df19d6058, 0x4c2fdca16e04b86e, 0x4c63e9e4e4c2f345,
    0x4c98e45e1df3b016, 0x4ccf1d75a5709c1b, 0x4d03726987666191,
    0x4d384f03e93ff9f5, 0x4d6e62c4e38ff873, 0x4da2fdbb0e39fb48,
    0x4dd7bd29d1c87a1a, 0x4e0dac74463a98a0, 0x4e428bc8abe49f64,
    0x4e772ebad6ddc73d, 0x4eacfa698c95390c, 0x4ee21c81f7dd43a8,
    0x4f16a3a275d49492, 0x4f4c4c8b1349b9b6, 0x4f81afd6ec0e1412,
    0x4fb61bcca7119916, 0x4feba2bfd0d5ff5c, 0x502145b7e285bf99,
    0x50559725db272f80, 0x508afcef51f0fb5f, 0x50c0de1593369d1c,
    0x50f5159af8044463, 0x512a5b01b605557b, 0x516078e111c3556d,
    0x5194971956342ac8, 0x51c9bcdfabc1357a, 0x5200160bcb58c16d,
    0x52341b8ebe2ef1c8, 0x526922726dbaae3a, 0x529f6b0f092959c8,
    0x52d3a2e965b9d81d, 0x53088ba3bf284e24, 0x533eae8caef261ad,
    0x53732d17ed577d0c, 0x53a7f85de8ad5c4f, 0x53ddf67562d8b363,
    0x5412ba095dc7701e, 0x5447688bb5394c26, 0x547d42aea2879f2f,
    0x54b249ad2594c37d, 0x54e6dc186ef9f45d, 0x551c931e8ab87174,
    0x5551dbf316b346e8, 0x558652efdc6018a2, 0x55bbe7abd3781ecb,
    0x55f170cb642b133f, 0x5625ccfe3d35d80f, 0x565b403dcc834e12,
    0x569108269fd210cc, 0x56c54a3047c694fe, 0x56fa9cbc59b83a3e,
    0x5730a1f5b8132467, 0x5764ca732617ed80, 0x5799fd0fef9de8e0,
    0x57d03e29f5c2b18c, 0x58044db473335def, 0x583961219000356b,
    0x586fb969f40042c6, 0x58a3d3e2388029bc, 0x58d8c8dac6a0342b,
    0x590efb1178484135, 0x59435ceaeb2d28c1, 0x59783425a5f872f2,
    0x59ae412f0f768fae, 0x59e2e8bd69aa19cd, 0x5a17a2ecc414a040,
    0x5a4d8ba7f519c850, 0x5a827748f9301d32, 0x5ab7151b377c247f,
    0x5aecda62055b2d9e, 0x5b22087d4358fc83, 0x5b568a9c942f3ba4,
    0x5b8c2d43b93b0a8c, 0x5bc19c4a53c4e698, 0x5bf6035ce8b6203e,
    0x5c2b843422e3a84d, 0x5c6132a095ce4930, 0x5c957f48bb41db7c,
    0x5ccadf1aea12525b, 0x5d00cb70d24b7379, 0x5d34fe4d06de5057,
    0x5d6a3de04895e46d, 0x5da066ac2d5daec4, 0x5dd4805738b51a75,
    0x5e09a06d06e26113, 0x5e400444244d7cac, 0x5e7405552d60dbd7,
    0x5ea906aa78b912cc, 0x5edf485516e7577f, 0x5f138d352e5096b0,
    0x5f48708279e4bc5b, 0x5f7e8ca3185deb72, 0x5fb317e5ef3ab328,
    0x5fe7dddf6b095ff1, 0x601dd55745cbb7ed, 0x6052a5568b9f52f5,
    0x60874eac2e8727b2, 0x60bd22573a28f19e, 0x60f2357684599703,
    0x6126c2d4256ffcc3, 0x615c73892ecbfbf4, 0x6191c835bd3f7d79,
    0x61c63a432c8f5cd7, 0x61fbc8d3f7b3340c, 0x62315d847ad00088,
    0x6265b4e5998400aa, 0x629b221effe500d4, 0x62d0f5535fef2085,
    0x630532a837eae8a6, 0x633a7f5245e5a2cf, 0x63708f936baf85c2,
    0x63a4b378469b6732, 0x63d9e056584240fe, 0x64102c35f729689f,
    0x6444374374f3c2c7, 0x647945145230b378, 0x64af965966bce056,
    0x64e3bdf7e0360c36, 0x6518ad75d8438f44, 0x654ed8d34e547314,
    0x6583478410f4c7ed, 0x65b819651531f9e8, 0x65ee1fbe5a7e7862,
    0x6622d3d6f88f0b3d, 0x665788ccb6b2ce0d, 0x668d6affe45f8190,
    0x66c262dfeebbb0fa, 0x66f6fb97ea6a9d38, 0x672cba7de5054486,
    0x6761f48eaf234ad4, 0x679671b25aec1d89, 0x67cc0e1ef1a724eb,
    0x680188d357087713, 0x6835eb082cca94d8, 0x686b65ca37fd3a0e,
    0x68a11f9e62fe4449, 0x68d56785fbbdd55b, 0x690ac1677aad4ab1,
    0x6940b8e0acac4eaf, 0x6974e718d7d7625b, 0x69aa20df0dcd3af1,
    0x69e0548b68a044d7, 0x6a1469ae42c8560d, 0x6a498419d37a6b90,
    0x6a7fe52048590673, 0x6ab3ef342d37a408, 0x6ae8eb0138858d0a,
    0x6b1f25c186a6f04d, 0x6b537798f4285630, 0x6b88557f31326bbc,
    0x6bbe6adefd7f06ab, 0x6bf302cb5e6f642b, 0x6c27c37e360b3d36,
    0x6c5db45dc38e0c83, 0x6c9290ba9a38c7d2, 0x6cc734e940c6f9c6,
    0x6cfd022390f8b838, 0x6d3221563a9b7323, 0x6d66a9abc9424fec,
    0x6d9c5416bb92e3e7, 0x6dd1b48e353bce70, 0x6e0621b1c28ac20c,
    0x6e3baa1e332d728f, 0x6e714a52dffc679a, 0x6ea59ce797fb8180,
    0x6edb04217dfa61e0, 0x6f10e294eebc7d2c, 0x6f451b3a2a6b9c77,
    0x6f7a6208b5068395, 0x6fb07d457124123d, 0x6fe49c96cd6d16cc,
    0x7019c3bc80c85c7f, 0x70501a55d07d39d0, 0x708420eb449c8843,
    0x70b9292615c3aa54, 0x70ef736f9b3494e9, 0x7123a825c100dd12,
    0x7158922f31411456, 0x718eb6bafd91596c, 0x71c33234de7ad7e3,
    0x71f7fec216198ddc, 0x722dfe729b9ff153, 0x7262bf07a143f6d4,
    0x72976ec98994f489, 0x72cd4a7bebfa31ab, 0x73024e8d737c5f0b,
    0x7336e230d05b76ce, 0x736c9abd04725481, 0x73a1e0b622c774d1,
    0x73d658e3ab795205, 0x740bef1c9657a686, 0x74417571ddf6c814,
    0x7475d2ce55747a19, 0x74ab4781ead1989f, 0x74e10cb132c2ff64,
    0x75154fdd7f73bf3c, 0x754aa3d4df50af0b, 0x7580a6650b926d67,
    0x75b4cffe4e7708c1, 0x75ea03fde214caf1, 0x7620427ead4cfed7,
    0x7654531e58a03e8c, 0x768967e5eec84e2f, 0x76bfc1df6a7a61bb,
    0x76f3d92ba28c7d15, 0x7728cf768b2f9c5a, 0x775f03542dfb8371,
    0x779362149cbd3227, 0x77c83a99c3ec7eb0, 0x77fe494034e79e5c,
    0x7832edc82110c2fa, 0x7867a93a2954f3b8, 0x789d9388b3aa30a6,
    0x78d27c35704a5e68, 0x79071b42cc5cf602, 0x793ce2137f743382,
    0x79720d4c2fa8a031, 0x79a6909f3b92c83e, 0x79dc34c70a777a4d,
    0x7a11a0fc668aac70, 0x7a46093b802d578c, 0x7a7b8b8a6038ad6f,
    0x7ab137367c236c66, 0x7ae585041b2c477f, 0x7b1ae64521f7595f,
    0x7b50cfeb353a97db, 0x7b8503e602893dd2, 0x7bba44df832b8d46,
    0x7bf06b0bb1fb384c, 0x7c2485ce9e7a065f, 0x7c59a742461887f7,
    0x7c9008896bcf54fa, 0x7cc40aabc6c32a39, 0x7cf90d56b873f4c7,
    0x7d2f50ac6690f1f9, 0x7d63926bc01a973c, 0x7d987706b0213d0a,
    0x7dce94c85c298c4d, 0x7e031cfd3999f7b0, 0x7e37e43c8800759c,
    0x7e6ddd4baa009303, 0x7ea2aa4f4a405be2, 0x7ed754e31cd072da,
    0x7f0d2a1be4048f91, 0x7f423a516e82d9bb, 0x7f76c8e5ca239029,
    0x7fac7b1f3cac7434, 0x7fe1ccf385ebc8a0,
};

// 5^j for j in [0, 22]: the divisors of the tie test for large values.
constexpr u64 kPow5[23] = {
    1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull,
    1953125ull, 9765625ull, 48828125ull, 244140625ull, 1220703125ull,
    6103515625ull, 30517578125ull, 152587890625ull, 762939453125ull,
    3814697265625ull, 19073486328125ull, 95367431640625ull,
    476837158203125ull, 2384185791015625ull};

// "000" ... "999", each padded to four bytes: the digits after the point in
// two groups, and the exponents of three digits.
struct Triples {
  char s[1000][4];
  constexpr Triples() : s() {
    for (int i = 0; i < 1000; ++i) {
      s[i][0] = static_cast<char>('0' + i / 100);
      s[i][1] = static_cast<char>('0' + i / 10 % 10);
      s[i][2] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr Triples kTriples;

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

// The binary point of X in the high word of the product.
constexpr int kFrac = 39;
constexpr u64 kBelow = (u64{1} << kFrac) - 1;
constexpr u64 kHalf = u64{1} << (kFrac - 1);

// The open window of the rounding (see the top of the file): 1 to round up,
// 0 to round down, -1 when only an exact conversion can tell. bits are the
// bits of v, k the power of ten taken, q the digits before rounding, g the
// part below them, lo the low word of the product.
int decide_open(u64 bits, std::int64_t k, u64 q, u64 g, u64 lo) {
  if (k >= 0 && k <= 27) {
    if (g != kHalf) return 0;
    return lo != 0 || (q & 1) != 0;
  }
  if (k >= 0 || k < -22) return -1;
  // Here |v| >= 10^7, so v is normal.
  u64 m = (bits & ((u64{1} << 52) - 1)) | (u64{1} << 52);
  int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
  const int t = __builtin_ctzll(m);
  m >>= t;
  e += t;
  if (e != -k - 1 || m % kPow5[-k] != 0) return -1;
  return (q & 1) != 0;
}

char* put_open(char* p, double v);

// The whole conversion. The fast instance hands a value in the open window
// to put_open, which runs the same steps again with kOpen set and settles
// the window, so the common path makes no call that has to return.
template <bool kOpen>
inline char* put_core(char* p, double v) {
  u64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  const u64 abits = bits & ~(u64{1} << 63);
  char* const start = p;
  u64 m;           // |v| = m * 2^(L-52), m in [2^52, 2^53)
  std::int64_t lg;  // L = floor(log2 |v|)
  const u64 be = abits >> 52;
  if (be - 1 < 0x7fe) {  // normal
    *p = '-';
    p += bits >> 63;
    m = (bits & ((u64{1} << 52) - 1)) | (u64{1} << 52);
    lg = static_cast<std::int64_t>(be) - 1023;
  } else if (be == 0x7ff) {
    const bool neg = bits != abits;
    std::memcpy(p, abits != (u64{0x7ff} << 52) ? (neg ? "-NAN" : "+NAN")
                                               : (neg ? "-INF" : "+INF"),
                4);
    return p + 4;
  } else {
    *p = '-';
    p += bits >> 63;
    if (abits == 0) {
      std::memcpy(p, "0.000000e+00", 12);
      return p + 12;
    }
    const int z = __builtin_clzll(abits);
    m = abits << (z - 11);
    lg = -1011 - z;
  }

  // Right shifts of negative numbers are floors with every compiler used
  // here.
  std::int64_t ex = (lg * 78913) >> 18;        // E0 = floor(L * log10 2)
  ex += abits >= kTenUp[ex + 1 - kTenMin];     // E
  const std::int64_t k = 6 - ex;
  const std::int64_t b = (k * 1741647) >> 19;  // floor(k * log2 10)
  const u128 prod = static_cast<u128>(m << (lg + b - 12)) * kPow10[k - kPowMin];
  const u64 hi = static_cast<u64>(prod >> 64);
  // t's low bits are g + half + 1: 0 or 1 exactly in the open window, and
  // t - 2 carries into the digits exactly when g >= half + 1.
  const u64 t = hi + (kHalf + 1);
  u64 q;
  if ((t & kBelow) >= 2) {
    q = (t - 2) >> kFrac;
  } else if (!kOpen) {
    return put_open(start, v);
  } else {
    q = hi >> kFrac;
    const int up = decide_open(bits, k, q, hi & kBelow, static_cast<u64>(prod));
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

  // The first digit, then two groups of three; the second group's fourth
  // byte lands where the 'e' goes next.
  constexpr int kFix = 48;
  constexpr u64 kFixMask = (u64{1} << kFix) - 1;
  u64 y = q * (((u64{1} << kFix) + 999999) / 1000000);
  p[0] = static_cast<char>('0' + (y >> kFix));
  p[1] = '.';
  y = (y & kFixMask) * 1000;
  std::memcpy(p + 2, kTriples.s[y >> kFix], 4);
  y = (y & kFixMask) * 1000;
  std::memcpy(p + 5, kTriples.s[y >> kFix], 4);
  if (static_cast<u64>(ex + 99) < 199) {
    std::memcpy(p + 8, kExp2.s[ex + 99], 4);
    return p + 12;
  }
  p[8] = 'e';
  p[9] = ex < 0 ? '-' : '+';
  const u64 ae = static_cast<u64>(ex < 0 ? -ex : ex);
  std::memcpy(p + 10, kTriples.s[ae], 3);
  return p + 13;
}

__attribute__((noinline, cold)) char* put_open(char* p, double v) {
  return put_core<true>(p, v);
}

}  // namespace

char* put_e6(char* p, double v) { return put_core<false>(p, v); }
