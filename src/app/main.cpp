#include "app/run_app.hpp"
#include "os/thread.hpp"

int main() {
  lumivane::os::name_main_thread("main");
  lumivane::app::run_app();
}
