#pragma once
// The page-load handler of a hidden print window: every finished load starts
// one more print job; a started load does nothing. The window's web view owns
// the handler, so its sender lives as long as the window does.

#include <string>

#include "printing/print_result.hpp"
#include "shell/window.hpp"
#include "shell/window_options.hpp"

namespace lumivane::printing {

struct PrintPageLoadHandler {
  std::string printer;
  PrintResultSender sender;
  bool a4 = false;

  void operator()(const shell::Window& window, const std::string& address,
                  shell::PageLoadEvent event) const;
};

void on_print_page_load(const PrintPageLoadHandler& handler, const shell::Window& window,
                        const std::string& address, shell::PageLoadEvent event);

}  // namespace lumivane::printing
