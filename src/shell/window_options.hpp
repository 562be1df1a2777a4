#pragma once
// What a window and its one web view are built from.

#include <functional>
#include <optional>
#include <string>

namespace lumivane::shell {

class Window;

struct LogicalSize {
  double width = 0;
  double height = 0;
};

enum class PageLoadEvent { kStarted, kFinished };

// A path among the built-in files (resolved against the built-in origin) or a
// full external address.
struct WebviewAddress {
  enum class Kind { kBuiltIn, kExternal };
  Kind kind = Kind::kBuiltIn;
  std::string value;

  static WebviewAddress built_in(std::string path) { return {Kind::kBuiltIn, std::move(path)}; }
  static WebviewAddress external(std::string url) { return {Kind::kExternal, std::move(url)}; }
};

// Asked on the main thread before the main document navigates; true lets the
// navigation proceed.
using NavigationFilter = std::function<bool(const std::string& address)>;
// Called on the main thread for every page-load event of the web view.
using PageLoadHandler =
    std::function<void(const Window& window, const std::string& address, PageLoadEvent event)>;

struct WindowOptions {
  std::string label;
  WebviewAddress address;
  std::optional<std::string> title;
  std::optional<LogicalSize> inner_size;
  std::optional<LogicalSize> min_inner_size;
  bool centred = false;
  bool visible = true;
  std::optional<std::string> user_agent;
  NavigationFilter navigation_filter;
  PageLoadHandler page_load_handler;
  // The event loop, and with it the program, ends when this window goes
  // (closed by the user or destroyed).
  bool quits_on_close = false;
};

}  // namespace lumivane::shell
