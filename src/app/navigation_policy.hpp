#pragma once
// The main window's navigation policy: the window stays on the system's own
// hosts, other secure sites open in the system's browser, the rest is refused.
// Rules, in order; the first that applies decides:
// 1. a host that contains the preview fragment ("preview"): cancel;
// 2. a scheme other than http and https (about, data, blob, file, mailto, tel,
//    the built-in scheme, ...): allow, the web view handles it;
// 3. no host: allow;
// 4. a host that is "localhost", the built-in origin's host, the product's web
//    domain, "www." + that domain, or ends in the back-end suffix
//    (".lumivane-cloud.net"): allow, over http as over https;
// 5. http: cancel;
// 6. https: open the address externally and cancel.
// Only the scheme and host count; hosts are compared as a browser's URL parser
// gives them (lower case, percent-decoded, trailing dot kept). A host still in
// Unicode form matches no host rule (its IDNA form is not computed). An address
// that does not parse is cancelled.

#include <functional>
#include <string>
#include <string_view>

namespace lumivane::app {

enum class NavigationDecision { kAllow, kCancel, kOpenExternally };

NavigationDecision decide_navigation(std::string_view address);

// Decides, hands the normalised full address to `open_external` when it belongs
// in the system's browser, and returns whether the navigation may proceed.
bool allow_navigation(std::string_view address,
                      const std::function<void(const std::string&)>& open_external);

}  // namespace lumivane::app
