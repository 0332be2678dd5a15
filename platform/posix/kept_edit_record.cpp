/*
 * Stores, finds and removes one small text record per source, saying where a kept work file lies
 * and when it was kept. A record is a header line, then source, work and time lines. Escaped and
 * Unescaped keep each path on one line, and Field reads the lines in order for ParseKeptEdit.
 * RememberKeptEdit writes a temporary file and renames it over the record. FindKeptEdit reads a
 * record only when it is a small regular file owned by the user, and only when its source line
 * matches the path asked for.
 */
#include "platform/posix/kept_edit_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/posix/scoped_fd.h"

namespace refkanji::posix {

namespace {

// The first line of every record; ParseKeptEdit refuses any text that does not begin with exactly
// this, line break included.
constexpr char kHeader[] = "refkanji kept edit 1\n";
// FindKeptEdit reads no file larger than this; two paths and a number sit far below it.
constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// A path on one line: '%' and the line break written as %25 and %0A.
std::string Escaped(const ByteString& path) {
  std::string text;
  for (const char c : path) {
    if (c == '%')
      text += "%25";
    else if (c == '\n')
      text += "%0A";
    else
      text += c;
  }
  return text;
}

// The inverse of Escaped: %25 and %0A are the only escapes, so any other '%', such as "%41" or a
// '%' at the end, makes the text no record. Example: "a%25b%0Ac" gives "a%b", a line break, then
// "c".
std::optional<ByteString> Unescaped(std::string_view text) {
  ByteString path;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      path += text[i];
    } else if (text.substr(i, 3) == "%25") {
      path += '%';
      // Skips the two characters after '%'; the loop's ++i then passes the third.
      i += 2;
    } else if (text.substr(i, 3) == "%0A") {
      path += '\n';
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return path;
}

// The value of the line "key value" at `at`, which moves past it.
std::optional<std::string_view> Field(std::string_view text, std::size_t& at,
                                      std::string_view key) {
  // A line with no break after it is no field; FormatKeptEdit ends every line with one, so a
  // record cut short fails here.
  const std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(at, end - at);
  at = end + 1;
  // The key must be followed by a space: "sourcex a" and a bare "source" fail, while "source "
  // passes with an empty value that ParseKeptEdit refuses later.
  if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
      line[key.size()] != ' ')
    return std::nullopt;
  return line.substr(key.size() + 1);
}

// Creates `folder` and the folders above it that are missing, each for
// the user alone.
bool MakeFolders(const ByteString& folder) {
  struct stat st {};
  // A path that exists counts only if it is a folder; a file under that name stops the whole
  // chain.
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::size_t slash = folder.find_last_of('/');
  // Parents are made first by recursion; slash > 0 stops at the root, so for "/a/b" it makes "/a"
  // and never an empty path.
  if (slash != ByteString::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
    return false;
  // EEXIST covers a folder that appeared between the stat and the mkdir.
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A write cut short by a signal is retried; any other zero or negative return ends with false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ByteString KeptEditFolder(const ByteString& stateHome, const ByteString& home) {
  // Example: stateHome "/s" gives "/s/refkanji"; stateHome "s" with home "/h" gives
  // "/h/.local/state/refkanji".
  if (!stateHome.empty() && stateHome.front() == '/') return stateHome + "/refkanji";
  if (!home.empty()) return home + "/.local/state/refkanji";
  return {};
}

ByteString KeptEditFileName(const ByteString& source) {
  // FNV-1a, 64 bits: not a secret, only a short name; the record holds
  // the path it is for, so that a collision reads as no record.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : source) {
    // Each byte is mixed in before the multiply; the unsigned char cast keeps bytes above 7F from
    // being sign-extended into the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char name[32];
  // Sixteen zero-padded hex digits, so every name is "kept-" plus 16 characters, 21 in all, well
  // within the buffer.
  std::snprintf(name, sizeof name, "kept-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

std::string FormatKeptEdit(const KeptEditRecord& record) {
  return kHeader + ("source " + Escaped(record.source)) + "\nwork " + Escaped(record.workFile) +
         "\ntime " + std::to_string(record.keptAt) + "\n";
}

std::optional<KeptEditRecord> ParseKeptEdit(std::string_view text) {
  const std::string_view header = kHeader;
  if (text.substr(0, header.size()) != header) return std::nullopt;
  std::size_t at = header.size();
  const auto source = Field(text, at, "source");
  // Each field is read only after the one before it succeeded, because Field needs `at` at the
  // start of its line.
  const auto work = source ? Field(text, at, "work") : std::nullopt;
  const auto time = work ? Field(text, at, "time") : std::nullopt;
  // at != text.size() refuses any text after the time line.
  if (!time || at != text.size()) return std::nullopt;
  KeptEditRecord record;
  const auto sourcePath = Unescaped(*source);
  const auto workPath = Unescaped(*work);
  if (!sourcePath || !workPath || sourcePath->empty() || workPath->empty()) return std::nullopt;
  record.source = *sourcePath;
  record.workFile = *workPath;
  const std::string digits(*time);
  char* end = nullptr;
  // errno is cleared so that an out-of-range time (ERANGE) can be told apart from a real extreme
  // value.
  errno = 0;
  record.keptAt = std::strtoll(digits.c_str(), &end, 10);
  // Refuses an empty time and trailing characters such as "12x"; `end` points into the copy, whose
  // terminator marks where the digits stop.
  if (digits.empty() || *end != '\0' || errno != 0) return std::nullopt;
  return record;
}

ByteString AbsolutePath(const ByteString& path) {
  if (!path.empty() && path.front() == '/') return path;
  // The buffer is allocated by getcwd and freed by the unique_ptr; when getcwd fails, the relative
  // path comes back unchanged.
  std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  if (!folder) return path;
  return ByteString(folder.get()) + "/" + path;
}

ByteString CanonicalPath(const ByteString& path) {
  // realpath fails for a path that does not exist; such a path is only made absolute, with its
  // links left as they are.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  return resolved ? ByteString(resolved.get()) : AbsolutePath(path);
}

void RememberKeptEdit(const ByteString& folder, const KeptEditRecord& record) {
  if (folder.empty() || !MakeFolders(folder)) return;
  const ByteString target = folder + "/" + KeptEditFileName(record.source);
  // Written beside it and renamed over it: a reader sees the old record
  // or the new one, whole.
  ByteString temporary = target + ".XXXXXX";
  // mkostemp replaces the six X's in place, so `temporary` then names the file it created.
  ScopedFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return;
  // The data is flushed before the rename, so the rename publishes a record that has already been
  // written.
  const bool written = ::fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), FormatKeptEdit(record)) &&
                       ::fsync(fd.get()) == 0;
  // The descriptor is released so that the result of the close can be checked; a failed close
  // counts as a failed write.
  const bool closed = ::close(fd.release()) == 0;
  // On any failure the temporary file is removed, and any old record stays as it was.
  if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0)
    ::unlink(temporary.c_str());
}

std::optional<KeptEditRecord> FindKeptEdit(const ByteString& folder, const ByteString& source) {
  if (folder.empty()) return std::nullopt;
  const ByteString path = folder + "/" + KeptEditFileName(source);
  // O_NOFOLLOW refuses a symbolic link under the record's name, and O_NONBLOCK keeps the open from
  // waiting on a FIFO placed there.
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != ::geteuid() || static_cast<std::size_t>(st.st_size) > kMaxRecordBytes)
    return std::nullopt;
  // The size from fstat decides how much is read; a file that shrinks meanwhile gives a zero read
  // and no record.
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  std::optional<KeptEditRecord> record = ParseKeptEdit(text);
  // Sources whose paths hash alike share one file name; the stored source line tells them apart.
  if (!record || record->source != source) return std::nullopt;
  return record;
}

void ForgetKeptEdit(const ByteString& folder, const ByteString& source) {
  // An unlink failure, including there being no record, is ignored.
  if (folder.empty()) return;
  ::unlink((folder + "/" + KeptEditFileName(source)).c_str());
}

}  // namespace refkanji::posix
