# runtime: the asynchronous runtime (thread pool, tasks, channels) on Asio.
# Built on both systems.
set(LUMIVANE_RUNTIME_SOURCES
  blocking.cpp
  runtime.cpp
  slots.cpp)
