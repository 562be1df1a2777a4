#include "shell/gtk/script_reply.hpp"

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/thread_check.hpp"

namespace lumivane::shell::gtk {
namespace {

struct ScriptMessageReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const {
    webkit_script_message_reply_unref(reply);
  }
};

class ReplyHandle {
 public:
  ReplyHandle(WebKitScriptMessageReply* reply, JSCContext* context)
      : context_(GObjectPtr<JSCContext>::ref(context)),
        reply_(webkit_script_message_reply_ref(reply)) {}
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;
  ~ReplyHandle() { expect_owner_thread(owner_, "a page call's reply handle"); }

  // A success carries its JSON text as a string; a failure carries an object
  // whose "error" is the rejection text, which the bridge's relay turns into
  // the page's rejection. Both are made from the text's bytes with their
  // length, so a NUL inside a text goes through whole (WebKit's own error
  // reply takes a C string and would end the text there).
  void answer(bool ok, const std::string& body) {
    g_autoptr(GBytes) bytes = g_bytes_new(body.data(), body.size());
    g_autoptr(JSCValue) text = jsc_value_new_string_from_bytes(context_.get(), bytes);
    if (ok) {
      webkit_script_message_reply_return_value(reply_.get(), text);
      return;
    }
    g_autoptr(JSCValue) failure = jsc_value_new_object(context_.get(), nullptr, nullptr);
    jsc_value_object_set_property(failure, "error", text);
    webkit_script_message_reply_return_value(reply_.get(), failure);
  }

 private:
  // Released in this order: the reply, then its context.
  GObjectPtr<JSCContext> context_;
  std::unique_ptr<WebKitScriptMessageReply, ScriptMessageReplyUnref> reply_;
  std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace

// The handle moves into the task posted to the main loop, so that the
// answering thread keeps no share of it.
Reply make_script_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto handle = std::make_shared<ReplyHandle>(reply, context);
  return Reply([handle](bool ok, std::string body) mutable {
    post_to_main_loop(
        [handle = std::move(handle), ok, body = std::move(body)] { handle->answer(ok, body); });
  });
}

}  // namespace lumivane::shell::gtk
