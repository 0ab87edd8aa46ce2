// The way on from a symbolic link or junction, as the walk of the host's
// name builds it: each kind of target a link can hold, joined with the way
// before it and the components after it. (Wine makes no links of either
// kind, so the walk itself meets none there; this holds its joins to the
// rules by which the system resolves them.)
//
//   plexar_link_ways     ends with 0 when every case gives its way

#include <cstdio>
#include <cwchar>

#include "files/win32.h"

namespace {

struct Case {
  const wchar_t* way;     // the way, the link among its components
  const wchar_t* link;    // the link's component in it
  const wchar_t* target;  // what the link holds
  bool relative;
  const wchar_t* expect;  // the way on; nullptr: ERROR_FILENAME_EXCED_RANGE
};

const Case kCases[] = {
    // Relative: in the link's own directory, ".." by the text.
    {L"C:\\a\\b\\lnk\\rest\\f", L"lnk", L"..\\x", true, L"C:\\a\\x\\rest\\f"},
    {L"C:\\a\\lnk", L"lnk", L"y", true, L"C:\\a\\y"},
    {L"C:\\lnk\\f", L"lnk", L"sub\\z", true, L"C:\\sub\\z\\f"},
    // Relative from the root of the link's volume.
    {L"C:\\a\\b\\lnk\\f", L"lnk", L"\\top\\t", true, L"C:\\top\\t\\f"},
    {L"\\\\srv\\share\\d\\lnk", L"lnk", L"\\t", true, L"\\\\srv\\share\\t"},
    {L"\\\\?\\C:\\d\\lnk\\f", L"lnk", L"\\t", true, L"\\\\?\\C:\\t\\f"},
    // Absolute, in the system's own form.
    {L"C:\\a\\lnk\\f", L"lnk", L"\\??\\D:\\z", false, L"D:\\z\\f"},
    {L"C:\\a\\lnk", L"lnk", L"\\??\\UNC\\srv\\sh\\q", false, L"\\\\srv\\sh\\q"},
};

}  // namespace

int main() {
  int failed = 0;
  static wchar_t way[32768], target[32768], out[32768];
  for (const Case& c : kCases) {
    std::wcscpy(way, c.way);
    std::wcscpy(target, c.target);
    const std::size_t at = static_cast<std::size_t>(std::wcsstr(way, c.link) - way);
    const wchar_t* rest = way + at + std::wcslen(c.link);
    if (*rest == L'\\') rest++;
    const DWORD err = way_past_link(way, at, target, c.relative, rest, out, 32768);
    if (err != 0 || std::wcscmp(out, c.expect) != 0) {
      std::printf("%ls -> %ls: got %ls (error %lu), want %ls\n", c.way, c.target,
                  err == 0 ? out : L"", static_cast<unsigned long>(err), c.expect);
      failed++;
    }
  }
  // A way that would not fit is refused, not cut.
  for (std::size_t n = 0; n < 32760; n++) target[n] = L'x';
  target[32760] = L'\0';
  std::wcscpy(way, L"C:\\a\\lnk\\more\\f");
  if (way_past_link(way, 5, target, true, way + 9, out, 32768) != ERROR_FILENAME_EXCED_RANGE) {
    std::printf("a way too long was not refused\n");
    failed++;
  }
  std::printf("%d of %zu joins wrong\n", failed, sizeof kCases / sizeof kCases[0] + 1);
  return failed == 0 ? 0 : 1;
}
