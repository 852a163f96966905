#include "Subprocess.h"

#include <sstream>

namespace tq58::endtoend {

std::vector<std::string> Finished::Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

}  // namespace tq58::endtoend

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <thread>

namespace tq58::endtoend {

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Error(const std::string& what, DWORD code = GetLastError()) {
  return what + ": error " + std::to_string(code);
}

// One argument as the C runtime's parser of the child's command line reads it back: quoted
// when it is empty or holds a space, a tab or a quote; inside the quotes, a quote and the
// backslashes right before it or before the closing quote doubled (backslashes elsewhere stand
// as they are).
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Names of variables compare without case on Windows.
struct NoCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](wchar_t x, wchar_t y) {
                                          return std::towupper(x) < std::towupper(y);
                                        });
  }
};

// This process's environment with the overrides, as the block CreateProcessW takes: each
// "name=value" closed by a zero, sorted by name, and a zero at the end.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& overrides) {
  std::map<std::wstring, std::wstring, NoCase> variables;
  // Entries that begin with '=' are the per-drive current folders; they are kept as they are.
  std::vector<std::wstring> drives;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e != L'\0'; e += wcslen(e) + 1) {
      const std::wstring entry(e);
      const std::size_t eq = entry.find(L'=', 1);
      if (entry[0] == L'=' || eq == std::wstring::npos) {
        drives.push_back(entry);
      } else {
        variables[entry.substr(0, eq)] = entry.substr(eq + 1);
      }
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : overrides) variables[Wide(name)] = Wide(value);
  std::wstring result;
  for (const std::wstring& d : drives) result += d + L'\0';
  for (const auto& [name, value] : variables) result += name + L'=' + value + L'\0';
  result += L'\0';
  return result;
}

// A handle closed when it goes.
struct Owned {
  HANDLE h = nullptr;
  Owned() = default;
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { Close(); }
  void Close() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

// A pipe whose write end the child inherits; the read end stays with us.
bool MakePipe(Owned& read, Owned& write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&read.h, &write.h, &inherit, 0)) return false;
  return SetHandleInformation(read.h, HANDLE_FLAG_INHERIT, 0) != 0;
}

// Everything until the child (and whoever inherited the write end) has closed it.
void ReadAll(HANDLE pipe, std::string& into) {
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) into.append(buffer, n);
}

// The console writes a line's end as "\r\n"; the cases read "\n", as on Linux.
std::string FoldLineEnds(const std::string& text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    folded += text[i];
  }
  return folded;
}

// One start of the child. False when it could not be started; `finished.startError` says why
// and, when the child died while it was being started, what it wrote before it did.
bool RunOnce(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& overrides, Finished& finished,
             DWORD& startFailure) {
  startFailure = ERROR_SUCCESS;
  Owned outRead, outWrite, errRead, errWrite, nul;
  if (!MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite)) {
    finished.startError = Error("CreatePipe");
    return false;
  }
  // Standard input: empty, and not a console.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  nul.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                      OPEN_EXISTING, 0, nullptr);
  if (nul.h == INVALID_HANDLE_VALUE) {
    finished.startError = Error("NUL");
    return false;
  }

  const std::wstring application = Wide(program);
  std::wstring line;
  AppendQuoted(line, application);
  for (const std::string& a : args) {
    line += L' ';
    AppendQuoted(line, Wide(a));
  }
  std::wstring environment = EnvironmentBlock(overrides);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.h;
  startup.hStdOutput = outWrite.h;
  startup.hStdError = errWrite.h;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(), nullptr,
                      &startup, &process)) {
    startFailure = GetLastError();
    finished.startError = Error(program, startFailure);
    // A child that died while it was being started may have said why on its standard error.
    outWrite.Close();
    errWrite.Close();
    std::string said;
    ReadAll(errRead.h, said);
    ReadAll(outRead.h, said);
    if (!said.empty()) finished.startError += "; it wrote: " + FoldLineEnds(said);
    return false;
  }
  Owned processHandle, threadHandle;
  processHandle.h = process.hProcess;
  threadHandle.h = process.hThread;
  // The child holds its own copies; with ours closed, its exit ends the reads.
  outWrite.Close();
  errWrite.Close();
  nul.Close();
  // Both pipes at once: a child that fills one while the other is read cannot block.
  std::thread errReader([&] { ReadAll(errRead.h, finished.err); });
  ReadAll(outRead.h, finished.out);
  errReader.join();

  WaitForSingleObject(processHandle.h, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(processHandle.h, &code)) {
    finished.startError = Error("GetExitCodeProcess");
    return false;
  }
  finished.status = static_cast<int>(code);
  finished.out = FoldLineEnds(finished.out);
  finished.err = FoldLineEnds(finished.err);
  return true;
}

}  // namespace

// ERROR_INTERNAL_ERROR from CreateProcessW is wine's word for a child that died while its
// loader was setting it up, before the program's own code ran (on a loaded machine, now and
// then). Nothing of the program has run, so it is started again; a child that ran, whatever it
// did, is never started twice. Every abandoned start is said on standard error, so a log shows
// it.
Finished RunProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& overrides) {
  constexpr int Starts = 3;
  std::string abandoned;
  for (int attempt = 1;; ++attempt) {
    Finished finished;
    DWORD startFailure = ERROR_SUCCESS;
    if (RunOnce(program, args, overrides, finished, startFailure)) return finished;
    if (startFailure != ERROR_INTERNAL_ERROR || attempt == Starts) {
      if (!abandoned.empty()) finished.startError = abandoned + finished.startError;
      return finished;
    }
    std::fprintf(stderr, "start %d of %s abandoned by the loader (%s); starting it again\n",
                 attempt, program.c_str(), finished.startError.c_str());
    abandoned += "start " + std::to_string(attempt) + ": " + finished.startError + "; ";
  }
}

}  // namespace tq58::endtoend

#else

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace tq58::endtoend {

namespace {

// Both ends closed when it goes.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return read >= 0 && write >= 0; }
  void CloseRead() {
    if (read >= 0) close(read);
    read = -1;
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
};

std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    if (overrides.count(name) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes until the child has closed them, whichever it writes first: a child that
// fills one pipe while the other is being read cannot block.
void Drain(Pipe& out, Pipe& err, Finished& finished) {
  std::array<pollfd, 2> fds{pollfd{out.read, POLLIN, 0}, pollfd{err.read, POLLIN, 0}};
  std::array<std::string*, 2> into{&finished.out, &finished.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      finished.startError = std::string("poll: ") + std::strerror(errno);
      return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll ignores it from now on
        --open;
      }
    }
  }
}

}  // namespace

Finished RunProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& overrides) {
  Finished finished;
  Pipe out, err;
  if (!out.ok() || !err.ok()) {
    finished.startError = std::string("pipe: ") + std::strerror(errno);
    return finished;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = Environment(overrides);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);

  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argvPointers.data(),
                                  envpPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    finished.startError = program + ": " + std::strerror(spawned);
    return finished;
  }
  // The child holds its own copies; with ours closed, its exit ends the reads.
  out.CloseWrite();
  err.CloseWrite();
  Drain(out, err, finished);
  // Should the reading have failed, a child still writing ends on a closed pipe.
  out.CloseRead();
  err.CloseRead();

  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) {
      finished.startError = std::string("waitpid: ") + std::strerror(errno);
      return finished;
    }
  }
  if (WIFEXITED(wstatus)) finished.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) finished.signal = WTERMSIG(wstatus);
  return finished;
}

}  // namespace tq58::endtoend

#endif
