// The executable's resources, read back from the test program that carries
// them: icon group 32512 with six images, the version block, the manifest.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "os/win32/wide_text.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"
#include "version.hpp"

namespace lumivane::wintest {

namespace {

// Reads a resource of the running executable, since a null module means the program's own image.
// It gives an empty view when the resource is absent or cannot be loaded, so the callers' size
// checks fail instead of reading through a null pointer.
std::string_view resource_bytes(LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindResourceW(nullptr, name, type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr) return {};
  return {static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

// Resumes the search one byte after each hit, so overlapping matches count too: "aaa" holds "aa"
// twice. An empty text gives 0 for any non-empty part.
std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

#pragma pack(push, 2)
// Packed to 2 bytes so the structs match the resource's byte layout: a 6-byte header and 14-byte
// entries. With natural alignment the entry would be padded to 16 bytes because of its DWORD, and
// the offsets computed below would drift.
struct IconGroupHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
struct IconGroupEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD size;
  WORD id;
};
#pragma pack(pop)

}  // namespace

WIN_TEST(icon_group_32512_holds_six_sizes) {
  const std::string_view group = resource_bytes(MAKEINTRESOURCEW(32512), RT_GROUP_ICON);
  // The header is copied out with memcpy rather than cast, so no alignment of the resource bytes
  // is assumed.
  if (!EXPECT_TRUE(group.size() >= sizeof(IconGroupHeader))) return;
  IconGroupHeader header;
  std::memcpy(&header, group.data(), sizeof(header));
  EXPECT_EQ(header.type, 1);
  if (!EXPECT_EQ(header.count, 6) ||
      !EXPECT_TRUE(group.size() >= sizeof(header) + 6 * sizeof(IconGroupEntry))) {
    return;
  }
  std::set<int> sizes;
  for (int i = 0; i < 6; ++i) {
    IconGroupEntry entry;
    std::memcpy(&entry, group.data() + sizeof(header) + i * sizeof(entry), sizeof(entry));
    // A width byte holds at most 255, so the largest image is stored as 0 and is mapped back to
    // 256 here.
    sizes.insert(entry.width == 0 ? 256 : entry.width);
    // Each entry's id names a separate icon-image resource, whose byte size must equal the size
    // the group records for it.
    EXPECT_EQ(resource_bytes(MAKEINTRESOURCEW(entry.id), RT_ICON).size(),
              static_cast<std::size_t>(entry.size));
  }
  // A set, so two entries of the same width leave fewer than six values and the comparison fails.
  EXPECT_TRUE(sizes == std::set<int>({16, 24, 32, 48, 64, 256}));
  // Beyond the raw bytes, this checks that the system can build an icon from the group.
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512));
  EXPECT_TRUE(icon != nullptr);
}

WIN_TEST(version_block_names_lumivane_5_3_7) {
  const std::wstring path = test_program_path().wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (!EXPECT_TRUE(size > 0)) return;
  std::vector<char> block(size);
  if (!EXPECT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()))) return;

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (EXPECT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length))) {
    // Each fixed-version DWORD packs two 16-bit parts. For a version 5.3.7, MS is (5 << 16) | 3 =
    // 0x00050003 and LS is 7 << 16 = 0x00070000, so the fourth part is zero.
    constexpr DWORD kMs = (DWORD{LUMIVANE_VERSION_MAJOR} << 16) | DWORD{LUMIVANE_VERSION_MINOR};
    constexpr DWORD kLs = DWORD{LUMIVANE_VERSION_PATCH} << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, kMs);
    EXPECT_EQ(fixed->dwFileVersionLS, kLs);
    EXPECT_EQ(fixed->dwProductVersionMS, kMs);
    EXPECT_EQ(fixed->dwProductVersionLS, kLs);
  }
  WORD* translation = nullptr;
  if (EXPECT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                                 reinterpret_cast<void**>(&translation), &length)) &&
      EXPECT_EQ(length, 4u)) {
    EXPECT_EQ(translation[0], 1033);
    EXPECT_EQ(translation[1], 1200);
  }
  const std::vector<std::pair<std::wstring, std::string>> strings = {
      {L"CompanyName", "Lumivane"},
      {L"FileDescription", "Lumivane"},
      {L"ProductName", "Lumivane"},
      {L"FileVersion", LUMIVANE_VERSION_LITERAL},
      {L"ProductVersion", LUMIVANE_VERSION_LITERAL},
      {L"LegalCopyright", "Copyright \xC2\xA9 2026 Lumivane"},
  };
  for (const auto& [name, expected] : strings) {
    wchar_t* value = nullptr;
    // Each string is looked up under one fixed block key; a string stored under any other block is
    // reported as missing.
    const std::wstring query = L"\\StringFileInfo\\040904b0\\" + name;
    const bool found =
        VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length);
    const std::string label = os::win32::to_utf8(name);
    if (check(found, label + " is present", __FILE__, __LINE__)) {
      // The length counts the terminating NUL.
      check_equal(os::win32::to_utf8(std::wstring_view(value, length > 0 ? length - 1 : 0)),
                  expected, label, __FILE__, __LINE__);
    }
  }
}

// Each expected attribute must appear exactly once, so a second dependency or identity fails even
// when the first one matches. A missing manifest yields an empty view, so every count is 0.
WIN_TEST(manifest_depends_on_common_controls_6_only) {
  const std::string_view manifest = resource_bytes(MAKEINTRESOURCEW(1), RT_MANIFEST);
  EXPECT_EQ(count_of(manifest, "<dependency>"), 1u);
  EXPECT_EQ(count_of(manifest, "<assemblyIdentity"), 1u);
  EXPECT_EQ(count_of(manifest, "name=\"Microsoft.Windows.Common-Controls\""), 1u);
  EXPECT_EQ(count_of(manifest, "version=\"6.0.0.0\""), 1u);
  EXPECT_EQ(count_of(manifest, "processorArchitecture=\"*\""), 1u);
  EXPECT_EQ(count_of(manifest, "language=\"*\""), 1u);
  // A plain substring search, so each of these words is refused anywhere in the manifest, whether
  // in an element name or inside an attribute value.
  for (std::string_view absent : {"trustInfo", "compatibility", "application", "windowsSettings"}) {
    check(count_of(manifest, absent) == 0, absent, __FILE__, __LINE__);
  }
}

}  // namespace lumivane::wintest
