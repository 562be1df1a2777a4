/*
 * Runs a function on a new pthread with a chosen stack size and name, then blocks until that
 * thread ends. A heap-allocated ThreadStart carries the name and body across pthread_create.
 * thread_main takes ownership of it and frees it when the body returns; the starting side frees it
 * only if the thread never started.
 */
#include "os/thread.hpp"

#include <pthread.h>

#include <memory>
#include <string>

#include "os/error_text.hpp"

namespace lumivane::os {
namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* data) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
  name_current_thread(start->name);
  start->body();
  return nullptr;
}

}  // namespace

Result<void> run_on_thread_and_wait(std::size_t stack_bytes, std::string_view name,
                                    std::function<void()> body) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) {
    return make_error(os_error_text(error));
  }
  // A stack-size error skips pthread_create, but the attributes are still destroyed and that error
  // is returned.
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  auto* start = new ThreadStart{std::string(name), std::move(body)};
  if (error == 0) error = pthread_create(&thread, &attributes, &thread_main, start);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete start;
    return make_error(os_error_text(error));
  }
  pthread_join(thread, nullptr);
  return success();
}

void name_current_thread(std::string_view name) {
  // Linux keeps at most 15 characters.
  std::string shortened(name.substr(0, 15));
  pthread_setname_np(pthread_self(), shortened.c_str());
}

void name_main_thread(std::string_view) {}

}  // namespace lumivane::os
