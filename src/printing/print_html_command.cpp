#include "printing/print_html_command.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "os/file_url.hpp"
#include "os/process_id.hpp"
#include "os/spool_file.hpp"
#include "os/temp_dir.hpp"
#include "printing/print_window_label.hpp"
#include "shell/command_args.hpp"
#include "shell/shell.hpp"

namespace lumivane::printing {
namespace {

// Each call's spool file: "lumivane-print-<process id>-<unique part>.html".
// A name of its own per call keeps concurrent calls from overwriting, or
// deleting, the document another call's window is still loading.
constexpr std::string_view kSpoolFilePrefix = "lumivane-print-";
constexpr std::string_view kSpoolFileSuffix = ".html";

// Labels tried for one call's window. With at most kMaxPrintWindows windows
// alive, a few suffice; the bound only keeps the search finite.
constexpr std::size_t kMaxLabelTries = 1000;

Result<os::SpoolFile> write_spool_file(const std::string& html) {
  auto file = os::SpoolFile::create(
      os::temp_dir(), std::string(kSpoolFilePrefix) + std::to_string(os::current_process_id()),
      kSpoolFileSuffix);
  if (!file) return file.take_error();
  // On failure the file goes with `file`.
  if (auto written = file->write_all(html); !written) return written.take_error();
  if (auto closed = file->close(); !closed) return closed.take_error();
  return file;
}

// Builds the hidden print window under the first label of the call's
// millisecond that no window has. The window's page-load handler gets its own
// sender and the window's slot; the caller keeps neither.
Result<shell::Window> build_print_window(const shell::AppHandle& app, const PrintSetup& setup,
                                         const std::string& url, PrintPageLoadHandler handler) {
  const auto now = setup.clock();
  for (std::size_t taken = 0; taken < kMaxLabelTries; ++taken) {
    std::string label = print_window_label(now, taken);
    if (app.get_window(label)) continue;
    shell::WindowOptions options;
    options.label = label;
    options.address = shell::WebviewAddress::external(url);
    options.inner_size = PRINT_WINDOW_SIZE;
    options.visible = false;
    options.page_load_handler = handler;
    auto built = app.build_window(std::move(options));
    // Another call took the label in the meantime: try the next one.
    if (!built && app.get_window(label)) continue;
    return built;
  }
  return make_error("no free print window label for " + print_window_label(now));
}

runtime::Task<PrintResult> print_document(const shell::PageCall& call, const PrintSetup& setup) {
  auto args = read_print_html_args(call);
  if (!args) co_return args.take_error();

  // The slot goes to the window's handler below and is given back when the
  // window is gone (or when it never came into being).
  auto slot = co_await setup.windows->take();

  // Every failure from here until the window exists deletes the spool file
  // with `spool`.
  auto spool = write_spool_file(args->html);
  if (!spool) co_return spool.take_error();
  auto url = os::file_url_from_path(spool->path());
  if (!url) co_return url.take_error();

  const shell::AppHandle app(call.window.shell());
  std::optional<shell::Window> window;
  PrintResult result = success();
  {
    auto [sender, receiver] = make_print_result_channel();
    auto watch = std::make_shared<PrintWatch>(sender, setup.timer, setup.limits);
    {
      // The channel's counted senders live with the window only: once the
      // window, its jobs and their calls are all gone, the receive below ends.
      PrintPageLoadHandler handler{PrintCall{std::move(args->printer), std::move(sender), args->a4,
                                             setup.limits.printer_request},
                                   watch, std::move(slot)};
      PrintWatch::watch_load(watch);
      auto built = build_print_window(app, setup, *url, std::move(handler));
      if (!built) co_return built.take_error();
      window = std::move(*built);
    }

    auto first = co_await receiver.receive();
    result = first ? std::move(*first) : PrintResult(make_error("print cancelled"));
    // The receiver goes here: every later outcome is dropped.
  }
  window->destroy();
  spool->remove();
  co_return result;
}

}  // namespace

PrintSetup system_print_setup() {
  static const auto windows = runtime::Slots::create(kMaxPrintWindows);
  return PrintSetup{[] { return std::chrono::system_clock::now(); }, system_print_timer(),
                    os::print_limits(), windows};
}

Result<PrintHtmlArgs> read_print_html_args(const shell::PageCall& call) {
  LUMIVANE_TRY(html, shell::read_string_arg(call, "html"));
  LUMIVANE_TRY(printer, shell::read_string_arg(call, "printer"));
  LUMIVANE_TRY(a4, shell::read_bool_arg(call, "a4"));
  return PrintHtmlArgs{std::move(html), std::move(printer), a4};
}

runtime::Task<void> print_html(shell::PageCall call, PrintSetup setup) {
  auto result = co_await print_document(call, setup);
  if (result) {
    call.reply.resolve("null");
  } else {
    call.reply.reject(result.take_error().text);
  }
}

runtime::Task<void> print_html(shell::PageCall call) {
  return print_html(std::move(call), system_print_setup());
}

}  // namespace lumivane::printing
