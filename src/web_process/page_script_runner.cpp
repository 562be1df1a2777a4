#include "web_process/page_script_runner.hpp"

namespace lumivane::web_process {

void run_page_script(WebKitWebPage* page, GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
    return;
  }
  gsize length = 0;
  const auto* script =
      static_cast<const char*>(g_variant_get_fixed_array(parameters, &length, sizeof(char)));
  // WebKitGTK 4.1 marks the main-frame lookup deprecated and offers nothing
  // in its place; it is the frame WebKit's own evaluation call runs in.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (frame == nullptr) return;
  JSCContext* context = webkit_frame_get_js_context(frame);
  if (context == nullptr) return;
  JSCValue* result = jsc_context_evaluate(context, length > 0 ? script : "", length);
  if (result != nullptr) g_object_unref(result);
  jsc_context_clear_exception(context);
  g_object_unref(context);
}

}  // namespace lumivane::web_process
