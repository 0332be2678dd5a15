// The failures of the program. Each carries the exact text the user sees.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace refkanji {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }

  // The file that still holds the user's edit after this failure, as
  // shown to the user; empty when there is none to name.
  const std::string& RecoveryFile() const { return recoveryFile_; }
  void SetRecoveryFile(std::string path) { recoveryFile_ = std::move(path); }
  // The copy of the source file's old content, as shown to the user, when
  // the failure came while the source was being written in place: the
  // source may then be incomplete. Empty otherwise.
  const std::string& OriginalCopy() const { return originalCopy_; }
  void SetOriginalCopy(std::string path) { originalCopy_ = std::move(path); }

  // What failed (a file, the editor command), as shown to the user; empty
  // when the message says it all. Kept apart from the message, whose text
  // is fixed: a system may show it beside the message or leave it out.
  const std::string& Subject() const { return subject_; }
  void SetSubject(std::string subject) { subject_ = std::move(subject); }

 private:
  std::string recoveryFile_;
  std::string originalCopy_;
  std::string subject_;
};

// A file operation failed; `Code` is the system's error number (or the
// file layer's own, e.g. 105 for a missing standard output).
class EInOutError : public Exception {
 public:
  explicit EInOutError(unsigned long code);
  // A system's own text for an error that has none among the codes'.
  EInOutError(unsigned long code, const std::string& message);
  unsigned long Code() const { return code_; }

 private:
  unsigned long code_;
};

class ERangeError : public Exception {
 public:
  ERangeError();
};

class EAbstractError : public Exception {
 public:
  EAbstractError();
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A line of a file that cannot be read as text: bytes that are not
// UTF-8, or not defined in the ANSI code page.
class EBadTextError : public Exception {
 public:
  using Exception::Exception;
};

// The editor could not be started; the user has already been told.
class EEditorNotStarted : public Exception {
 public:
  using Exception::Exception;
};

// The work file, when it was to be read back, was no longer the
// program's own (replaced by a link, another user's file, ...): it is
// not read, kept or deleted, and the source stays untouched.
class EForeignWorkFile : public Exception {
 public:
  using Exception::Exception;
};

// A file of a kind the cycle cannot read and write back (a directory, a
// block device, a socket); refused before the editor starts.
class EUnsupportedFile : public Exception {
 public:
  using Exception::Exception;
};

// The program was told to stop (SIGTERM, SIGHUP) while the editor ran or
// while it asked the user; `signalName` names what told it.
class EStopped : public Exception {
 public:
  explicit EStopped(const std::string& signalName);
};

// The message of an I/O error with this code.
std::string InOutErrorMessage(unsigned long code);

}  // namespace refkanji
