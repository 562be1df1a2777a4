#pragma once
// Writes the language value the way a user or an installer would: with Wine's
// (or Windows') own reg.exe and regedit.exe, run from the test program.

#include <initializer_list>
#include <string>
#include <string_view>

namespace lumivane::wintest {

inline constexpr char kLanguageKeyPath[] = "HKCU\\Software\\Lumivane\\Desktop";

// Each returns true when the tool exited with status 0, and reports a failure.
bool delete_language_key();
// reg add <key> [/v Language /t <type> /d <data>] /f; no type: the key alone.
bool reg_add_language(std::string_view type = {}, std::string_view data = {});
// regedit /s <fixture>, a UTF-16LE export file from fixtures/language.
bool regedit_import(std::string_view fixture_name);

}  // namespace lumivane::wintest
