// The start-up benchmark's baseline: a bare GTK 3 + WebKitGTK program with one
// 1280 x 840 window and one web view that shows a page from a custom scheme,
// served from folders on disk. Nothing else: no bridge, no services, no
// runtime.
//
//   bare_webkit <start-path> <folder>...
//
// The page "bare://localhost/<start-path>" is loaded; a request's path is
// looked up in the folders in the order given. The program runs until it is
// ended. The benchmark times its first finished load with the same GTK module
// (first_load_module.cpp) that times the client.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kScheme[] = "bare";

struct Options {
  std::string start_path;
  std::vector<std::filesystem::path> folders;
};

Options options;

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Bytes = std::unique_ptr<GBytes, Deleter<GBytes, g_bytes_unref>>;
using Text = std::unique_ptr<gchar, Deleter<void, g_free>>;

void unref_object(GObject* object) {
  g_object_unref(object);
}
using Object = std::unique_ptr<GObject, Deleter<GObject, unref_object>>;

std::optional<std::string> read_file(const std::string& relative) {
  for (const auto& folder : options.folders) {
    std::ifstream in(folder / relative, std::ios::binary);
    if (in) return std::string(std::istreambuf_iterator<char>(in), {});
  }
  return std::nullopt;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* requested = webkit_uri_scheme_request_get_path(request);
  std::string path = requested ? requested : "";
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  auto content = path.find("..") == std::string::npos ? read_file(path) : std::nullopt;
  if (!content) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no file %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const auto size = static_cast<gssize>(content->size());
  Text type(g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(content->data()),
                                 content->size(), nullptr));
  Text mime(g_content_type_get_mime_type(type.get()));
  Bytes bytes(g_bytes_new(content->data(), content->size()));
  Object stream(G_OBJECT(g_memory_input_stream_new_from_bytes(bytes.get())));
  webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream.get()), size,
                                   mime ? mime.get() : "application/octet-stream");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <start-path> <folder>...\n", argv[0]);
    return 2;
  }
  options.start_path = argv[1];
  for (int i = 2; i < argc; ++i) options.folders.emplace_back(argv[i]);

  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kScheme, serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kScheme);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare WebKitGTK");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);

  const std::string address = std::string(kScheme) + "://localhost/" + options.start_path;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
  gtk_main();
  return 0;
}
