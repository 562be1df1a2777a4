#include "os/win32/child_process.hpp"

#include <windows.h>

#include <array>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "os/error_text.hpp"
#include "os/win32/command_line.hpp"
#include "os/win32/program_search.hpp"
#include "os/win32/unique_handle.hpp"
#include "os/win32/wide_text.hpp"

namespace lumivane::os::win32 {

static_assert(kCreateNoWindow == CREATE_NO_WINDOW);

namespace {

Error last_error() {
  return make_error(last_os_error_text());
}

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

// A pipe whose write end the child inherits; the read end stays ours.
Result<Pipe> make_child_output_pipe() {
  Pipe pipe;
  if (!CreatePipe(pipe.read.out(), pipe.write.out(), nullptr, 0)) return last_error();
  if (!SetHandleInformation(pipe.write.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return last_error();
  }
  return pipe;
}

Result<UniqueHandle> open_null_input() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle file(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return last_error();
  return file;
}

// The attribute list that limits what the child inherits to the given handles,
// so that a pipe end of another child started at the same moment on another
// thread never leaks into this one (it would keep that pipe open).
class InheritList {
 public:
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() {
    if (initialized_) DeleteProcThreadAttributeList(list());
  }

  static Result<std::unique_ptr<InheritList>> make(std::array<HANDLE, 3> handles) {
    std::unique_ptr<InheritList> self(new InheritList(handles));
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    self->storage_.resize(size);
    if (!InitializeProcThreadAttributeList(self->list(), 1, 0, &size)) return last_error();
    self->initialized_ = true;
    if (!UpdateProcThreadAttribute(self->list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   self->handles_.data(), sizeof(HANDLE) * self->handles_.size(),
                                   nullptr, nullptr)) {
      return last_error();
    }
    return self;
  }

  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  }

 private:
  explicit InheritList(std::array<HANDLE, 3> handles) : handles_(handles) {}

  std::array<HANDLE, 3> handles_;  // must outlive the list, which points at it
  std::vector<std::byte> storage_;
  bool initialized_ = false;
};

struct PipeContents {
  std::string bytes;
  DWORD error = ERROR_SUCCESS;
};

// Reads until every write end is closed (ERROR_BROKEN_PIPE) or a read fails,
// then closes the read end, so that a child still writing after a failed read
// sees a broken pipe instead of waiting for ever.
void read_to_end(UniqueHandle& pipe, PipeContents& contents) {
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(pipe.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error != ERROR_BROKEN_PIPE) contents.error = error;
      break;
    }
    contents.bytes.append(buffer.data(), got);
  }
  pipe.reset();
}

}  // namespace

Result<ChildOutput> run_child_process(std::string_view program,
                                      std::span<const std::string> arguments,
                                      std::uint32_t creation_flags) {
  Result<std::string> line = command_line(program, arguments);
  if (!line) return line.take_error();
  std::wstring wide_line = to_wide(*line);  // CreateProcessW may write into it
  // A bare name is looked up here, past the current folder, and the program
  // file passed on its own; the command line keeps the name as given.
  std::wstring application;
  if (const std::wstring wide_program = to_wide(program); is_bare_program_name(wide_program)) {
    Result<std::wstring> found = find_program(wide_program);
    if (!found) return found.take_error();
    application = std::move(*found);
  }

  Result<UniqueHandle> input = open_null_input();
  if (!input) return input.take_error();
  Result<Pipe> output = make_child_output_pipe();
  if (!output) return output.take_error();
  Result<Pipe> errors = make_child_output_pipe();
  if (!errors) return errors.take_error();

  UniqueHandle process;
  {
    Result<std::unique_ptr<InheritList>> inherit =
        InheritList::make({input->get(), output->write.get(), errors->write.get()});
    if (!inherit) return inherit.take_error();

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input->get();
    startup.StartupInfo.hStdOutput = output->write.get();
    startup.StartupInfo.hStdError = errors->write.get();
    startup.lpAttributeList = (*inherit)->list();

    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), wide_line.data(),
                        nullptr, nullptr, TRUE, creation_flags | EXTENDED_STARTUPINFO_PRESENT,
                        nullptr, nullptr, &startup.StartupInfo, &info)) {
      return last_error();
    }
    process.reset(info.hProcess);
    CloseHandle(info.hThread);
  }
  // The child holds its own copies now; ours must go, or the pipes never end.
  input->reset();
  output->write.reset();
  errors->write.reset();

  PipeContents out;
  PipeContents err;
  std::thread error_reader;
  try {
    error_reader = std::thread([&] { read_to_end(errors->read, err); });
  } catch (const std::system_error& e) {
    // No thread for the second pipe: stop the child rather than risk it
    // blocking on a full pipe that nobody reads.
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), INFINITE);
    return make_error(std::string("cannot start the pipe reader: ") + e.what());
  }
  read_to_end(output->read, out);
  error_reader.join();

  if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) return last_error();
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.get(), &exit_code)) return last_error();
  if (out.error != ERROR_SUCCESS) return make_error(os_error_text(static_cast<int>(out.error)));
  if (err.error != ERROR_SUCCESS) return make_error(os_error_text(static_cast<int>(err.error)));
  return ChildOutput{exit_code, std::move(out.bytes), std::move(err.bytes)};
}

}  // namespace lumivane::os::win32
