// numfmt_tables_gen: makes numfmt_tables.inc, the two tables of powers of
// ten that the number writer (numfmt.h) scales and compares by.
//
//   build/tests/numfmt_tables_gen > src/exchange/numfmt_tables.inc
//   build/tests/numfmt_tables_gen --check src/exchange/numfmt_tables.inc
//
// (from the top of the tree, after a build with the tests). The first form
// writes the file; the second compares it with what this program writes
// and exits 1 if it differs, which the test numfmt.tables runs in every
// build. The arithmetic is exact, on unsigned integers of any size, with no
// floating point, so the tables are the same wherever they are made.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The writer's precision: seven significant digits, one before the point
// and six after.
constexpr int kDigits = 7;
// The decimal exponents E of finite nonzero doubles: from the least
// subnormal, 4.9e-324, to DBL_MAX, 1.8e+308.
constexpr int kExpMin = -324;
constexpr int kExpMax = 308;

// An unsigned integer of any size, least significant 32-bit limb first,
// with no leading zero limbs (zero has none at all).
struct Big {
  std::vector<std::uint32_t> w;
};

void trim(Big* a) {
  while (!a->w.empty() && a->w.back() == 0) a->w.pop_back();
}

Big from_u64(std::uint64_t v) {
  Big a;
  a.w = {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
  trim(&a);
  return a;
}

int bit_length(const Big& a) {
  if (a.w.empty()) return 0;
  int n = 32 * static_cast<int>(a.w.size() - 1);
  for (std::uint32_t top = a.w.back(); top != 0; top >>= 1) n++;
  return n;
}

bool bit(const Big& a, int i) {
  const std::size_t limb = static_cast<std::size_t>(i / 32);
  return limb < a.w.size() && ((a.w[limb] >> (i % 32)) & 1) != 0;
}

void mul_small(Big* a, std::uint32_t m) {
  std::uint64_t carry = 0;
  for (std::uint32_t& x : a->w) {
    const std::uint64_t t = std::uint64_t{x} * m + carry;
    x = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) a->w.push_back(static_cast<std::uint32_t>(carry));
  trim(a);
}

Big shl(const Big& a, int n) {
  Big r;
  if (a.w.empty()) return r;
  const int limbs = n / 32, bits = n % 32;
  r.w.assign(static_cast<std::size_t>(limbs), 0);
  std::uint32_t carry = 0;
  for (std::uint32_t x : a.w) {
    r.w.push_back(bits == 0 ? x : (x << bits) | carry);
    carry = bits == 0 ? 0 : x >> (32 - bits);
  }
  r.w.push_back(carry);
  trim(&r);
  return r;
}

int compare(const Big& a, const Big& b) {
  if (a.w.size() != b.w.size()) return a.w.size() < b.w.size() ? -1 : 1;
  for (std::size_t i = a.w.size(); i-- > 0;) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

void sub(Big* a, const Big& b) {  // *a -= b, with *a >= b
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a->w.size(); i++) {
    std::int64_t t = std::int64_t{a->w[i]} - borrow - (i < b.w.size() ? std::int64_t{b.w[i]} : 0);
    borrow = t < 0;
    if (t < 0) t += std::int64_t{1} << 32;
    a->w[i] = static_cast<std::uint32_t>(t);
  }
  trim(a);
}

// Quotient and remainder by long division, a bit at a time; the quotient
// must fit in 64 bits.
std::uint64_t divide(const Big& num, const Big& den, Big* rem) {
  Big r;
  std::uint64_t q = 0;
  for (int i = bit_length(num) - 1; i >= 0; i--) {
    r = shl(r, 1);
    if (bit(num, i)) {
      if (r.w.empty()) r.w.push_back(0);
      r.w[0] |= 1;
    }
    q <<= 1;
    if (compare(r, den) >= 0) {
      sub(&r, den);
      q |= 1;
    }
  }
  *rem = r;
  return q;
}

Big pow10(int n) {
  Big a = from_u64(1);
  for (int i = 0; i < n; i++) mul_small(&a, 10);
  return a;
}

// num / den rounded to the nearest integer, a tie to even.
std::uint64_t round_div(const Big& num, const Big& den) {
  Big r;
  std::uint64_t q = divide(num, den, &r);
  const int c = compare(shl(r, 1), den);
  if (c > 0 || (c == 0 && (q & 1) != 0)) q++;
  return q;
}

// round(10^k * 2^(63 - b)) with b = floor(k * log2 10): the power of ten
// with its leading bit at bit 63.
std::uint64_t scaled_pow10(int k) {
  if (k >= 0) {
    const Big p = pow10(k);
    const int b = bit_length(p) - 1;
    if (b <= 63) return round_div(shl(p, 63 - b), from_u64(1));
    return round_div(p, shl(from_u64(1), b - 63));
  }
  // 10^k is 1 / 10^-k, and floor(log2 10^k) = -ceil(log2 10^-k).
  const Big p = pow10(-k);
  Big below = p;
  sub(&below, from_u64(1));
  const int b = -bit_length(below);
  return round_div(shl(from_u64(1), 63 - b), p);
}

// The bits of the least double >= 10^e.
std::uint64_t least_double_at_least_pow10(int e) {
  const Big num = e >= 0 ? pow10(e) : from_u64(1);
  const Big den = e >= 0 ? from_u64(1) : pow10(-e);
  // q = floor(log2 (num / den)): 2^q <= num / den < 2^(q+1).
  int q = bit_length(num) - bit_length(den);
  const auto at_least_2_to = [&](int p) {
    return p >= 0 ? compare(num, shl(den, p)) >= 0 : compare(shl(num, -p), den) >= 0;
  };
  if (!at_least_2_to(q)) q--;
  // The significand m counts units of 2^unit: 53 bits for a normal double,
  // fewer below 2^-1022, where the unit stays 2^-1074.
  const int unit = q >= -1022 ? q - 52 : -1074;
  const Big n = unit >= 0 ? num : shl(num, -unit);
  const Big d = unit >= 0 ? shl(den, unit) : den;
  Big r;
  std::uint64_t m = divide(n, d, &r);
  if (!r.w.empty()) m++;  // up to the next double
  if (q < -1022) return m;  // a subnormal's bits are its significand
  if (m == std::uint64_t{1} << 53) {
    m >>= 1;
    q++;
  }
  return (static_cast<std::uint64_t>(q + 1023) << 52) | (m - (std::uint64_t{1} << 52));
}

void table(std::string* out, const std::vector<std::uint64_t>& v) {
  char s[32];
  for (std::size_t i = 0; i < v.size(); i++) {
    std::snprintf(s, sizeof s, "0x%016llx,", static_cast<unsigned long long>(v[i]));
    *out += i % 3 == 0 ? "    " : " ";
    *out += s;
    if (i % 3 == 2 || i + 1 == v.size()) *out += '\n';
  }
}

std::string tables() {
  // k = kDigits - 1 - E scales |v| into [10^6, 10^7).
  const int pow_min = kDigits - 1 - kExpMax, pow_max = kDigits - 1 - kExpMin;
  // kTenUp is looked up at E0 + 1, where E0 = floor(L * log10 2) runs from
  // -324 (the least subnormal) to 307 (DBL_MAX).
  const int ten_min = kExpMin + 1, ten_max = kExpMax;
  std::vector<std::uint64_t> pow10s, ten_up;
  for (int k = pow_min; k <= pow_max; k++) pow10s.push_back(scaled_pow10(k));
  for (int e = ten_min; e <= ten_max; e++) ten_up.push_back(least_double_at_least_pow10(e));

  std::string out;
  char s[160];
  out +=
      "// The powers of ten of the number writer, numfmt.h, which includes this\n"
      "// file inside its namespace numfmt, where u64 is std::uint64_t. Made by\n"
      "// numfmt_tables_gen.cc, which says how to make it again: do not edit.\n"
      "\n"
      "// kPow10[k - kPowMin] = round(10^k * 2^(63 - floor(k * log2 10))), rounded to\n"
      "// nearest with exact integer arithmetic, for every k = kDigits - 1 - E a\n"
      "// double needs: from DBL_MAX (E = 308) to the least subnormal (E = -324).\n"
      "// The entries for k in [0, 27] are exact.\n";
  std::snprintf(s, sizeof s, "constexpr int kPowMin = %d;\nconstexpr int kPowMax = %d;\n", pow_min,
                pow_max);
  out += s;
  out += "constexpr u64 kPow10[kPowMax - kPowMin + 1] = {\n";
  table(&out, pow10s);
  out +=
      "};\n"
      "\n"
      "// kTenUp[e - kTenMin] = the bits of the least double >= 10^e, for e in\n";
  std::snprintf(s, sizeof s,
                "// [%d, %d]: |v| >= 10^e exactly when its bits are >= these.\n"
                "constexpr int kTenMin = %d;\n"
                "constexpr u64 kTenUp[%d - kTenMin + 1] = {\n",
                ten_min, ten_max, ten_min, ten_max);
  out += s;
  table(&out, ten_up);
  out += "};\n";
  return out;
}

bool read_file(const char* name, std::string* text) {
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return false;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string want = tables();
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    std::string have;
    if (!read_file(argv[2], &have)) {
      std::perror(argv[2]);
      return 2;
    }
    if (have != want) {
      std::fprintf(stderr,
                   "%s is not what numfmt_tables_gen makes; make it again with\n"
                   "  numfmt_tables_gen > %s\n",
                   argv[2], argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 1) {
    std::fputs("usage: numfmt_tables_gen [--check FILE]\n", stderr);
    return 2;
  }
  if (std::fwrite(want.data(), 1, want.size(), stdout) != want.size() || std::fflush(stdout) != 0) {
    std::perror("numfmt_tables_gen");
    return 2;
  }
  return 0;
}
