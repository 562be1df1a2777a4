#pragma once
// The messages the window shell sends to a page's web process, where the
// program's module answers them. Plain names, so that both sides may include
// this whatever WebKit API they use.

namespace lumivane::shell::gtk {

// Guard the page's main document (no parameters).
inline constexpr char kGuardMainDocumentMessage[] = "lumivane-guard-main-document";

// Run a script in the page's main world; the parameters are its bytes.
inline constexpr char kRunPageScriptMessage[] = "lumivane-run-page-script";

}  // namespace lumivane::shell::gtk
