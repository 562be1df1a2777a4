#include "printing/print_html_command.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "os/file_url.hpp"
#include "os/process_id.hpp"
#include "os/spool_file.hpp"
#include "os/temp_dir.hpp"
#include "printing/print_page_load_handler.hpp"
#include "printing/print_result.hpp"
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

runtime::Task<PrintResult> print_document(const shell::PageCall& call, const PrintClock& clock) {
  auto args = read_print_html_args(call);
  if (!args) co_return args.take_error();

  // Every failure from here until the window exists deletes the spool file
  // with `spool`.
  auto spool = write_spool_file(args->html);
  if (!spool) co_return spool.take_error();
  auto url = os::file_url_from_path(spool->path());
  if (!url) co_return url.take_error();

  const std::string label = print_window_label(clock());
  std::optional<shell::Window> window;
  PrintResult result = success();
  {
    auto [sender, receiver] = make_print_result_channel();
    shell::WindowOptions options;
    options.label = label;
    options.address = shell::WebviewAddress::external(std::move(*url));
    options.inner_size = PRINT_WINDOW_SIZE;
    options.visible = false;
    // The channel's only sender goes to the window: once the window, its jobs
    // and their calls are all gone, the receive below ends.
    options.page_load_handler =
        PrintPageLoadHandler{std::move(args->printer), std::move(sender), args->a4};
    const shell::AppHandle app(call.window.shell());
    auto built = app.build_window(std::move(options));
    if (!built) co_return built.take_error();
    window = std::move(*built);

    auto first = co_await receiver.receive();
    result = first ? std::move(*first) : PrintResult(make_error("print cancelled"));
    // The receiver goes here: every later outcome is dropped.
  }
  window->destroy();
  spool->remove();
  co_return result;
}

}  // namespace

Result<PrintHtmlArgs> read_print_html_args(const shell::PageCall& call) {
  auto html = shell::read_string_arg(call, "html");
  if (!html) return html.take_error();
  auto printer = shell::read_string_arg(call, "printer");
  if (!printer) return printer.take_error();
  auto a4 = shell::read_bool_arg(call, "a4");
  if (!a4) return a4.take_error();
  return PrintHtmlArgs{std::move(*html), std::move(*printer), *a4};
}

runtime::Task<void> print_html(shell::PageCall call, PrintClock clock) {
  auto result = co_await print_document(call, clock);
  if (result) {
    call.reply.resolve("null");
  } else {
    call.reply.reject(result.take_error().text);
  }
}

runtime::Task<void> print_html(shell::PageCall call) {
  return print_html(std::move(call), [] { return std::chrono::system_clock::now(); });
}

}  // namespace lumivane::printing
