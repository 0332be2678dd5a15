#include "platform/posix/fd_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "messages/errors.h"
#include "messages/texts.h"
#include "platform/in_place_writer.h"
#include "platform/replacing_writer.h"
#include "platform/stream_writer.h"
#include "platform/posix/background_close.h"
#include "platform/posix/background_sync.h"
#include "platform/posix/display_text.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/file_metadata.h"
#include "platform/posix/scoped_fd.h"
#include "platform/posix/signals.h"
#include "platform/posix/source_place.h"
#include "platform/posix/standard_streams.h"

namespace refkanji::posix {

void (*writeBackStepHook)(WriteBackStep step) = nullptr;

namespace {

// The file layer's own numbers for a missing standard stream.
constexpr unsigned long kNoStandardInput = 104;
constexpr unsigned long kNoStandardOutput = 105;

// Old files from this size on are closed on a thread of their own; a
// smaller one is freed sooner than a thread is made.
constexpr off_t kCloseInBackgroundFrom = 4 << 20;

[[noreturn]] void Fail() { throw ErrnoError(errno); }

// write(2), except that a pipe whose reader has gone fails with EPIPE
// instead of ending the program with SIGPIPE. The SIGPIPE the write
// raises is taken back even while the write-back holds the stop signals;
// one sent from outside before it stays pending.
ssize_t WriteNoSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipe, old, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  sigpending(&pending);
  const bool pendingBefore = sigismember(&pending, SIGPIPE);
  const ssize_t put = ::write(fd, data, size);
  const int error = errno;
  if (put < 0 && error == EPIPE && !pendingBefore) {
    const timespec none{};
    sigtimedwait(&pipe, nullptr, &none);  // the one this write raised
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return put;
}

class FdFile : public FileHandle {
 public:
  FdFile(int fd, bool owned, bool syncOnClose)
      : fd_(fd), owned_(owned), syncOnClose_(syncOnClose) {
    struct stat st;
    pipeLike_ = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
  }
  ~FdFile() override {
    background_.reset();  // its thread uses the descriptor
    if (owned_ && fd_ >= 0) ::close(fd_);
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) Fail();
    }
  }

  void Write(const char* data, std::size_t size) override {
    while (size > 0) {
      if (stoppable_) AbandonIfStopped(TakeHeldStopSignal());
      const ssize_t put = pipeLike_ ? WriteNoSigpipe(fd_, data, size) : ::write(fd_, data, size);
      if (put < 0) {
        if (errno == EINTR) continue;
        if (stoppable_ && errno == EAGAIN) {
          AbandonIfStopped(WaitWritableUnlessStopped(fd_));
          continue;
        }
        Fail();
      }
      data += put;
      size -= static_cast<std::size_t>(put);
      written_ += static_cast<std::size_t>(put);
    }
    if (syncOnClose_ && !pipeLike_) StartWriteBack();
  }

  void Close() override {
    if (!owned_ || fd_ < 0) return;
    if (background_) {
      if (const int error = background_->Finish()) {
        errno = error;
        Fail();
      }
    }
    // Pipes and terminals cannot be synchronised (EINVAL).
    if (syncOnClose_ && ::fsync(fd_) != 0 && errno != EINVAL) Fail();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail();
  }

  int Descriptor() const { return fd_; }

  // For a FIFO or device opened without blocking: a stop signal held for
  // the write-back, or one that comes while the reader takes nothing,
  // abandons the write (which is not atomic there anyway) at once.
  void AbandonOnStopSignal() { stoppable_ = true; }

 protected:
  // Goes on writing at `offset`, as if everything before it had been
  // written here.
  void MoveTo(off_t offset) {
    if (::lseek(fd_, offset, SEEK_SET) < 0) Fail();
    written_ = writtenBack_ = static_cast<std::size_t>(offset);
  }

 private:
  int fd_;
  bool owned_;
  bool syncOnClose_;
  bool pipeLike_;
  bool stoppable_ = false;
  std::size_t written_ = 0;      // bytes written so far
  std::size_t writtenBack_ = 0;  // of those, handed to the disk already
  std::unique_ptr<BackgroundSync> background_;

  void AbandonIfStopped(int signal) const {
    if (signal != 0)
      throw Exception(SignalName(signal) + texts::kStoppedPartway + std::to_string(written_) +
                      texts::kStoppedPartwayBytes);
  }

  // A file that will be synchronised at Close is handed to the disk in
  // pieces while the rest is still being made, and made durable piece by
  // piece on a thread of its own, so that the final fsync finds little
  // left to wait for. Close's fsync still covers everything.
  void StartWriteBack() {
    constexpr std::size_t kPiece = 4u << 20;
    if (written_ - writtenBack_ < kPiece) return;
    ::sync_file_range(fd_, static_cast<off_t>(writtenBack_),
                      static_cast<off_t>(written_ - writtenBack_), SYNC_FILE_RANGE_WRITE);
    writtenBack_ = written_;
    if (!background_) background_ = std::make_unique<BackgroundSync>(fd_);
    background_->Request();
  }
};

// Six random letters or digits, for a name nobody can guess ahead.
std::string RandomTag() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761u ^ ++counter ^
                               static_cast<unsigned long>(::time(nullptr));
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string tag;
  for (unsigned char byte : bytes) tag += kLetters[byte % (sizeof kLetters - 1)];
  return tag;
}

// A new file in the folder `dir`, with a short name of fixed length
// whatever the length of the file it stands beside (a 255-byte name
// leaves no room for a suffix). -1 with errno set when none can be made.
int CreateBeside(int dir, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = ".refkanji-" + RandomTag();
    const int fd = ::openat(dir, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The new file beside the user's (a ReplacingWriter's target): it takes
// the old one's place only once it is safely on disk and has the old
// one's owner, group, mode, ACL and attributes. A failure anywhere before
// that leaves the old file as it was.
class ReplacingFile : public FileHandle {
 public:
  // `temporary`: the new file's name in the place's folder; `original`:
  // the old file, open, and its status (none for a new file).
  ReplacingFile(int fd, SourcePlace place, std::string temporary, int original,
                const struct stat* originalStatus)
      : file_(fd, true, true),
        place_(std::move(place)),
        original_(original),
        temporary_(std::move(temporary)) {
    if (originalStatus) originalStatus_ = *originalStatus;
  }
  ~ReplacingFile() override {
    if (!temporary_.empty()) ::unlinkat(place_.Folder(), temporary_.c_str(), 0);
  }

  std::size_t Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }
  void Write(const char* data, std::size_t size) override { file_.Write(data, size); }

  void Close() override {
    // Writing has cleared the set-ID bits and file capabilities of a file
    // written without privilege: give everything again, last.
    if (original_.get() >= 0 &&
        !CopyMetadata(original_.get(), file_.Descriptor(), originalStatus_)) {
      if (errno == 0) errno = EPERM;
      Fail();
    }
    file_.Close();
    if (writeBackStepHook) writeBackStepHook(WriteBackStep::Renaming);
    // The name must still be the old file's (or, for a new file, no
    // file's): whatever another user put there meanwhile is not replaced.
    const int folder = place_.Folder();
    if (original_.get() >= 0) {
      struct stat now;
      if (!place_.Status(now) || now.st_dev != originalStatus_.st_dev ||
          now.st_ino != originalStatus_.st_ino)
        ThrowChangedMeanwhile();
      if (::renameat(folder, temporary_.c_str(), folder, place_.Name().c_str()) != 0) Fail();
    } else if (::renameat2(folder, temporary_.c_str(), folder, place_.Name().c_str(),
                           RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) ThrowChangedMeanwhile();
      // A file system without RENAME_NOREPLACE: a link gives the new name
      // without replacing anything either.
      if (errno != EINVAL && errno != ENOSYS) Fail();
      if (::linkat(folder, temporary_.c_str(), folder, place_.Name().c_str(), 0) != 0) {
        if (errno == EEXIST) ThrowChangedMeanwhile();
        Fail();
      }
      ::unlinkat(folder, temporary_.c_str(), 0);
    }
    temporary_.clear();
    // The new name should reach the disk too; a failure here loses nothing
    // (nor can a folder held only to search in be synchronised).
    ::fsync(folder);
    // The old file, now without a name, is freed at its last close: for
    // a large one that takes a while, which need not hold up the rest.
    if (original_.get() >= 0 && originalStatus_.st_size >= kCloseInBackgroundFrom)
      CloseInBackground(original_.release());
  }

 private:
  FdFile file_;
  SourcePlace place_;
  ScopedFd original_;
  struct stat originalStatus_ {};
  std::string temporary_;
};

// The user's file, written in place by an InPlaceWriter.
class InPlaceTarget : public FdFile {
 public:
  InPlaceTarget(int fd, mode_t mode) : FdFile(fd, true, true), mode_(mode) {
    std::vector<char> value(256);
    const ssize_t size = ::fgetxattr(fd, kCapability, value.data(), value.size());
    if (size >= 0) capability_.assign(value.data(), static_cast<std::size_t>(size));
    hadCapability_ = size >= 0;
  }
  std::vector<std::string> NotKept() const { return notKept_; }

  void CutAt(off_t offset) {
    if (::ftruncate(Descriptor(), offset) != 0) Fail();
    MoveTo(offset);
  }
  void RemoveCopy(const std::string& copy) { ::unlink(copy.c_str()); }

  void Close() override {
    // Writing without privilege clears the set-ID bits; the owner may set
    // them again.
    struct stat st;
    if (::fstat(Descriptor(), &st) == 0 && (st.st_mode & 07777) != mode_)
      [[maybe_unused]] int ignored = ::fchmod(Descriptor(), mode_);
    if (::fstat(Descriptor(), &st) == 0) {
      if ((mode_ & S_ISUID) && !(st.st_mode & S_ISUID)) notKept_.push_back("setuid");
      if ((mode_ & S_ISGID) && !(st.st_mode & S_ISGID)) notKept_.push_back("setgid");
    }
    // So have the file capabilities, which only root may give again.
    if (hadCapability_ && ::fgetxattr(Descriptor(), kCapability, nullptr, 0) < 0 &&
        ::fsetxattr(Descriptor(), kCapability, capability_.data(), capability_.size(), 0) != 0)
      notKept_.push_back(kCapability);
    FdFile::Close();
  }

 private:
  static constexpr char kCapability[] = "security.capability";
  mode_t mode_;
  bool hadCapability_ = false;
  std::string capability_;
  std::vector<std::string> notKept_;
};

// Copies everything `from` holds into a new private file in `directory`;
// returns its path. Throws, leaving nothing behind, when it cannot; a
// failure to make or write the copy names the temp folder, not the source.
std::string CopyToTempFolder(int from, const ByteString& directory) {
  const std::string folder = directory.empty() ? std::string("/tmp") : directory;
  std::string path = folder + "/refkanji-original-XXXXXX";
  const auto inTempFolder = [&](auto step) {
    try {
      step();
    } catch (Exception& failure) {
      failure.SetSubject(EscapeControls(folder));
      throw;
    }
  };
  ScopedFd copy(::mkostemp(path.data(), O_CLOEXEC));  // exclusive, mode 0600
  if (copy.get() < 0) inTempFolder([] { Fail(); });
  try {
    FdFile in(from, false, false);
    FdFile out(copy.release(), true, true);
    char buffer[64 * 1024];
    while (const std::size_t got = in.Read(buffer, sizeof buffer))
      inTempFolder([&] { out.Write(buffer, got); });
    inTempFolder([&] { out.Close(); });
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
  return path;
}

// The file at `place` opened again to read it, when it is still the file
// `st` describes; -1 where it cannot be read (a write-only file).
int ReopenToRead(const SourcePlace& place, const struct stat& st) {
  ScopedFd reader(place.Open(O_RDONLY | O_NOCTTY));
  if (reader.get() < 0) {
    // Gone, or a link put in its place.
    if (errno == ENOENT || (errno == ELOOP && !place.KeptLink())) ThrowChangedMeanwhile();
    return -1;
  }
  struct stat readerStatus;
  if (::fstat(reader.get(), &readerStatus) != 0) Fail();
  if (readerStatus.st_dev != st.st_dev || readerStatus.st_ino != st.st_ino)
    ThrowChangedMeanwhile();
  return reader.release();
}

// The user's file as it is, to compare the new text with; null where it
// cannot be read (a write-only file): the text is then written.
std::unique_ptr<FileHandle> OldContent(const SourcePlace& place, const struct stat& st) {
  const int fd = ReopenToRead(place, st);
  return fd < 0 ? nullptr : std::make_unique<FdFile>(fd, true, false);
}

std::unique_ptr<WriteBackFile> WriteInPlace(WriteBackChoice choice, ScopedFd& writer,
                                            const SourcePlace& place, const struct stat& st,
                                            const ByteString& tempDirectory) {
  std::string copy;
  if (st.st_size > 0) {
    ScopedFd reader(ReopenToRead(place, st));
    if (reader.get() < 0) Fail();
    copy = CopyToTempFolder(reader.get(), tempDirectory);
  }
  return std::make_unique<InPlaceWriter<InPlaceTarget>>(choice, copy, OldContent(place, st),
                                                        writer.release(), st.st_mode & 07777);
}

// Devices and FIFOs take the text in place; they have no content of their
// own to keep. A FIFO without a reader is refused rather than waited on.
// The descriptor stays non-blocking, so that a stop signal can end a wait
// on a reader that takes nothing.
std::unique_ptr<FileHandle> OpenStream(const SourcePlace& place, bool fifo) {
  const int fd = place.Open(O_WRONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (fifo && errno == ENXIO) throw ErrnoError(EPIPE);  // no reader, as a write finds it
    Fail();
  }
  auto file = std::make_unique<FdFile>(fd, true, true);
  file->AbandonOnStopSignal();
  return file;
}

std::unique_ptr<FileHandle> StandardOutput() {
  if (StandardStreamClosedAtStart(STDOUT_FILENO) || ::fcntl(STDOUT_FILENO, F_GETFD) == -1)
    throw EInOutError(kNoStandardOutput);
  return std::make_unique<FdFile>(STDOUT_FILENO, false, false);
}

}  // namespace

std::unique_ptr<FileHandle> OpenForReading(const ByteString& path) {
  if (path.empty()) {
    if (StandardStreamClosedAtStart(STDIN_FILENO) || ::fcntl(STDIN_FILENO, F_GETFD) == -1)
      throw EInOutError(kNoStandardInput);
    // Filtering writes to the standard output: without one, fail now,
    // before the editor starts.
    if (StandardStreamClosedAtStart(STDOUT_FILENO) || ::fcntl(STDOUT_FILENO, F_GETFD) == -1) {
      EInOutError failure(kNoStandardOutput);
      failure.SetSubject(texts::kStandardOutput);
      throw failure;
    }
    return std::make_unique<FdFile>(STDIN_FILENO, false, false);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail();
  ScopedFd file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) Fail();
  // Only what can be written back as the same file can be edited.
  if (S_ISDIR(st.st_mode)) throw ErrnoError(EISDIR);
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
    throw EUnsupportedFile(texts::kUnsupportedFile);
  return std::make_unique<FdFile>(file.release(), true, false);
}

std::unique_ptr<FileHandle> OpenSource(const ByteString& path, std::optional<SourcePlace>& place) {
  auto file = OpenForReading(path);
  place.reset();
  if (path.empty()) return file;
  place.emplace(path);
  struct stat read;
  if (::fstat(static_cast<FdFile&>(*file).Descriptor(), &read) != 0) Fail();
  place->RememberRead(read);
  return file;
}

std::unique_ptr<FileHandle> OpenOwnFile(const ByteString& path) {
  // Not through a link, and without waiting on a FIFO someone put there.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const auto foreign = [&] {
    // The message's subject names the file.
    return EForeignWorkFile(texts::kForeignWorkFile);
  };
  if (fd < 0) {
    if (errno == ELOOP) throw foreign();
    Fail();
  }
  ScopedFd file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) Fail();
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) throw foreign();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::make_unique<FdFile>(file.release(), true, false);
}

std::unique_ptr<FileHandle> CreateWorkFile(const ByteString& path) {
  // Only ever a new file: an existing one under the name may be anyone's.
  ScopedFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) Fail();
  return std::make_unique<FdFile>(fd.release(), true, false);
}

std::unique_ptr<FileHandle> WriteCreatedFile(int created, const ByteString& path) {
  ScopedFd fd(created);
  // Written only while the name still leads to the file made then, and
  // that file is still ours alone: otherwise the editor would be handed
  // somebody else's file.
  struct stat own, named;
  if (::fstat(fd.get(), &own) != 0) Fail();
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != own.st_dev ||
      named.st_ino != own.st_ino || own.st_nlink != 1)
    throw EForeignWorkFile(texts::kForeignWorkFile);
  // Emptied only when it is not empty already (it has just been made so):
  // ext4 takes a truncation as a sign that a file is being rewritten, and
  // pushes it to the disk as it is closed, which a private file deleted
  // after the edit does not need.
  if (own.st_size != 0 && ::ftruncate(fd.get(), 0) != 0) Fail();
  return std::make_unique<FdFile>(fd.release(), true, false);
}

std::unique_ptr<WriteBackFile> OpenWriteBack(const ByteString& path,
                                             const ByteString& tempDirectory) {
  if (path.empty()) {
    WriteBackFacts facts;
    facts.standardOutput = true;
    return std::make_unique<StreamWriter>(ChooseWriteBack(facts), StandardOutput());
  }
  return OpenWriteBack(SourcePlace(path), tempDirectory);
}

std::unique_ptr<WriteBackFile> OpenWriteBack(const SourcePlace& place,
                                             const ByteString& tempDirectory) {
  WriteBackFacts facts;
  struct stat st {};
  ScopedFd original, beside;
  std::string temporary;
  if (!place.Status(st)) {
    if (errno != ENOENT) Fail();
    facts.exists = false;
  } else if (!place.IsTheFileRead(st)) {
    ThrowChangedMeanwhile();
  } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    facts.device = true;
  } else {
    // Refuse what writing in place would refuse (a read-only file, a
    // directory) before anything is made.
    original.reset(place.Open(O_WRONLY | O_NOCTTY));
    if (original.get() < 0) Fail();
    struct stat opened;
    if (::fstat(original.get(), &opened) != 0) Fail();
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) ThrowChangedMeanwhile();
    st = opened;
    if (!S_ISREG(st.st_mode)) {
      errno = EACCES;
      Fail();
    }
    facts.otherNames = st.st_nlink > 1;
    facts.keptLink = place.KeptLink();
    facts.mountedOn = place.MountedOn();
    facts.fileBesideMade = [&] {
      beside.reset(CreateBeside(place.Folder(), 0600, temporary));
      if (beside.get() >= 0) return true;
      // A folder the user may not write to: the file itself may still be.
      if (errno == EACCES || errno == EPERM) return false;
      Fail();
    };
    facts.fileBesideKeepsAll = [&] {
      if (CopyMetadata(original.get(), beside.get(), st)) return true;
      ::unlinkat(place.Folder(), temporary.c_str(), 0);
      return false;
    };
  }
  if (writeBackStepHook) writeBackStepHook(WriteBackStep::Checked);
  const WriteBackChoice choice = ChooseWriteBack(facts);
  switch (choice.way) {
    case WriteBackWay::Stream:
      return std::make_unique<StreamWriter>(choice, OpenStream(place, S_ISFIFO(st.st_mode)));
    case WriteBackWay::InPlaceWithCopy:
      return WriteInPlace(choice, original, place, st, tempDirectory);
    case WriteBackWay::Replace:
      break;
  }
  if (!facts.exists) {
    // A new file: made as creating it in place would make it (umask, the
    // folder's default ACL).
    beside.reset(CreateBeside(place.Folder(), 0666, temporary));
    if (beside.get() < 0) Fail();
    return std::make_unique<ReplacingWriter<ReplacingFile>>(choice, nullptr, beside.release(),
                                                            place, temporary, -1, nullptr);
  }
  std::unique_ptr<FileHandle> old;
  try {
    old = OldContent(place, st);
  } catch (...) {
    ::unlinkat(place.Folder(), temporary.c_str(), 0);
    throw;
  }
  return std::make_unique<ReplacingWriter<ReplacingFile>>(
      choice, std::move(old), beside.release(), place, temporary, original.release(), &st);
}

bool CreateExclusively(const ByteString& path, int* kept) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    Fail();
  }
  if (kept) {
    *kept = fd;
    return true;
  }
  if (::close(fd) != 0) Fail();
  return true;
}

namespace {

FileIdentity Identity(bool found, const struct stat& st) {
  FileIdentity identity;
  if (!found) return identity;
  identity.exists = true;
  identity.id = static_cast<unsigned long long>(st.st_ino);
  // A device or FIFO is a stream, not content: its times move with every
  // read and write and say nothing of a change by another program.
  if (!S_ISREG(st.st_mode)) return identity;
  identity.size = static_cast<unsigned long long>(st.st_size);
  identity.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  // Catches a change whose modification time was put back (touch -r).
  identity.changed = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return identity;
}

}  // namespace

FileIdentity IdentifyFile(const ByteString& path) {
  struct stat st;
  const bool found = ::stat(path.c_str(), &st) == 0;
  return Identity(found, st);
}

FileIdentity IdentifyFile(const SourcePlace& place) {
  struct stat st;
  const bool found = place.Status(st);
  return Identity(found, st);
}

}  // namespace refkanji::posix
