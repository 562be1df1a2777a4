#pragma once
// A page call's reply through WebKit: the script message's reply and the
// JavaScript context its answer is made in. The Reply may be answered from
// any thread; the answer is made, sent and released on the main thread, since
// both objects are WebKit's.

#include <webkit2/webkit2.h>

#include "shell/reply.hpp"

namespace lumivane::shell::gtk {

// Made on the main thread, from a script message with a reply.
Reply make_script_reply(WebKitScriptMessageReply* reply, JSCContext* context);

}  // namespace lumivane::shell::gtk
