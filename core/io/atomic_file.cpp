#include "io/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "picture/error.h"

namespace zonal {
namespace {

// The temporary files a signal handler must remove. Plain fixed storage, so that the handler
// touches nothing but these arrays and unlink().
constexpr int kSlots = 4;
struct Slot {
  volatile sig_atomic_t used;
  char path[PATH_MAX];
};
Slot slots[kSlots];

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void RemoveTemporariesAndDie(int signal) {
  for (Slot& slot : slots) {
    if (slot.used) ::unlink(slot.path);
  }
  // Die of the same signal, so the caller sees how the program ended.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Keeps the cleanup signals away while the slots change.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kCleanupSignals) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

int Register(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  SignalsHeld held;
  for (int k = 0; k < kSlots; ++k) {
    if (!slots[k].used) {
      std::memcpy(slots[k].path, path.c_str(), path.size() + 1);
      slots[k].used = 1;
      return k;
    }
  }
  return -1;
}

void Unregister(int slot) {
  if (slot >= 0) slots[slot].used = 0;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A path's folder ("." for a bare name) and its last name.
struct SplitPath {
  std::string directory;
  std::string name;
  explicit SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
      directory.push_back('.');
      name = path;
    } else {
      directory = path.substr(0, slash == 0 ? 1 : slash);
      name = path.substr(slash + 1);
    }
  }
};

}  // namespace

WriteError::WriteError(const std::string& path, int code)
    : std::runtime_error("cannot write \"" + path + "\": " + SystemErrorText(code)), code_(code) {}

void InstallCleanupHandlers() {
  struct sigaction action = {};
  action.sa_handler = RemoveTemporariesAndDie;
  sigemptyset(&action.sa_mask);
  for (int s : kCleanupSignals) sigaddset(&action.sa_mask, s);
  for (int s : kCleanupSignals) {
    struct sigaction previous = {};
    // A signal ignored when the program started (nohup, a shell's background job) stays ignored.
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

bool SameDestination(const std::string& a, const std::string& b) {
  struct stat statA, statB;
  // One existing file under two names: another spelling, a symbolic link or a hard link.
  if (::stat(a.c_str(), &statA) == 0 && ::stat(b.c_str(), &statB) == 0 &&
      statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino) {
    return true;
  }
  // One name in one folder, whether or not the file exists yet.
  const SplitPath pathA(a);
  const SplitPath pathB(b);
  if (pathA.name != pathB.name || ::stat(pathA.directory.c_str(), &statA) != 0 ||
      ::stat(pathB.directory.c_str(), &statB) != 0) {
    return false;
  }
  return statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
  struct stat info;
  if (::lstat(target_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // Replace the file the link points to, not the link.
    if (char* real = ::realpath(target_.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  const SplitPath split(target_);
  directory_ = split.directory;
  const std::string& name = split.name;
  if (name.empty() || name == "." || name == "..") throw WriteError(path_, EISDIR);

  if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw WriteError(path_, EISDIR);
    // A file its owner made read-only is not replaced behind their back.
    if (::access(target_.c_str(), W_OK) != 0) throw WriteError(path_, errno);
    mode_ = info.st_mode & 07777;
  } else {
    mode_ = NewFileMode();
  }

  // Long names are shortened in the temporary name so that it still fits the file system.
  temporary_ = (directory_ == "/" ? "" : directory_) + "/." + name.substr(0, 200) + ".XXXXXX";
  {
    SignalsHeld held;  // no signal between creating the file and registering it
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) throw WriteError(path_, errno);
    slot_ = Register(temporary_);
  }
  buffer_.reserve(std::size_t{1} << 16);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!published_) {
    SignalsHeld held;
    ::unlink(temporary_.c_str());
    Unregister(slot_);
  }
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t room = buffer_.capacity() - buffer_.size();
    const std::size_t take = std::min(room, bytes.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (buffer_.size() == buffer_.capacity()) flush();
  }
}

void OutputFile::flush() {
  const std::uint8_t* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw WriteError(path_, errno);
    }
    if (written == 0) throw WriteError(path_, EIO);
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  buffer_.clear();
}

void OutputFile::finish() {
  flush();
  if (::fsync(fd_) != 0) throw WriteError(path_, errno);
  if (::fchmod(fd_, mode_) != 0) throw WriteError(path_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw WriteError(path_, errno);
}

void OutputFile::publish() {
  {
    SignalsHeld held;  // the temporary name is gone once renamed: unregister it in the same breath
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw WriteError(path_, errno);
    published_ = true;
    Unregister(slot_);
  }
  // Make the new name itself durable. Some file systems can't sync a folder; that costs nothing
  // but durability, so it is not an error.
  const int directory = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
}

}  // namespace zonal
