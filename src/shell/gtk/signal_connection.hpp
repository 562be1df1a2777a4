#pragma once
// One signal handler's connection, owned: it ends when this goes (or on
// disconnect()), so a handler never runs after the data it was given is gone.
// It holds a reference to the instance, so that the instance is still there to
// disconnect from.

#include <glib-object.h>

#include <utility>

#include "shell/gtk/gobject_ptr.hpp"

namespace lumivane::shell::gtk {

class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data)
      : instance_(GObjectPtr<GObject>::ref(G_OBJECT(instance))),
        id_(g_signal_connect(instance, signal, handler, data)) {}
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection other) noexcept {
    std::swap(instance_, other.instance_);
    std::swap(id_, other.id_);
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    // A disposed instance has dropped its handlers already.
    if (id_ != 0 && g_signal_handler_is_connected(instance_.get(), id_)) {
      g_signal_handler_disconnect(instance_.get(), id_);
    }
    id_ = 0;
    instance_ = {};
  }

 private:
  GObjectPtr<GObject> instance_;
  gulong id_ = 0;
};

}  // namespace lumivane::shell::gtk
