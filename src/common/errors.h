#pragma once
// The program's errors, by layer, each ending the program with its own status:
//   the card's own      CardError (a numbered fault: its number) and ProgramExit (a normal end)
//   the run's host      HostError, carrying its status: UsageError (a bad option or script, and
//                       OutputError: a file that cannot be written) 2; InputFileError (a file
//                       that cannot be read) 66; MissingSupport (a codec or device this build
//                       or machine lacks) 69
// Thrown where the fault is found; main turns each into its status, reportHostError saying it.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xmas {

// Where an error was raised: the source file and line, taken at the call of raise().
struct CodePosition {
  const char* file = "";
  unsigned line = 0;
  static constexpr CodePosition current(const char* file = __builtin_FILE(),
                                        unsigned line = __builtin_LINE()) {
    return CodePosition{file, line};
  }
};

enum class ErrorCode : int {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  TypeMismatch = 13,
  FileNotFound = 53,
  InputPastEndOfFile = 62,
  PathNotFound = 76,
  OutOfStackSpace = 0,  // has no number of its own
};

std::string_view errorMessage(ErrorCode code);

class CardError : public std::exception {
 public:
  explicit CardError(ErrorCode code, CodePosition where = CodePosition::current())
      : code_(code), where_(where) {}
  ErrorCode code() const { return code_; }
  // The error's number, 0 for one without a number.
  int number() const { return static_cast<int>(code_); }
  std::string_view message() const { return errorMessage(code_); }
  // What the program ends with: the error's number, or 1 when it has none; never 0.
  int exitStatus() const { return number() == 0 ? 1 : number(); }
  const char* what() const noexcept override { return errorMessage(code_).data(); }
  // The code position that raised it, for the fatal report.
  const CodePosition& where() const { return where_; }

  // Lines for the error output after the fixed report, saying what the message cannot: the
  // file and the system's reason, the limit a picture file passed, a hint.
  const std::vector<std::string>& details() const { return details_; }
  void addDetail(std::string line) { details_.push_back(std::move(line)); }

 private:
  ErrorCode code_;
  CodePosition where_;
  std::vector<std::string> details_;
};

[[noreturn]] void raise(ErrorCode code, CodePosition where = CodePosition::current());
// The same with one line of detail.
[[noreturn]] void raise(ErrorCode code, std::string detail,
                        CodePosition where = CodePosition::current());

// Thrown to end the program normally from deep inside the card flow (the exit choice, a closed
// window, the end of a headless run). main catches it and returns the status.
struct ProgramExit {
  int status = 0;
};

constexpr int USAGE_STATUS = 2;
// EX_NOINPUT of sysexits.h: an input file the run was given cannot be read.
constexpr int INPUT_FILE_STATUS = 66;
// EX_UNAVAILABLE of sysexits.h: apart from the usage errors' 2 and every card error's number.
constexpr int MISSING_SUPPORT_STATUS = 69;

// An error of the run around the card, with the status the program ends with; what() is the
// one line to print after the program's name. The kinds below each fix their status; a
// program with statuses of its own (the picture tool) gives one here.
class HostError : public std::runtime_error {
 public:
  // Whether the line ends by pointing to --help: what a wrong option is told.
  enum class Help { Omitted, Pointed };
  HostError(const std::string& message, int status, Help help = Help::Omitted)
      : std::runtime_error(message), status_(status), help_(help) {}
  int exitStatus() const { return status_; }
  bool pointsToHelp() const { return help_ == Help::Pointed; }

 private:
  int status_;
  Help help_;
};

// What the user asked cannot be done as asked: a bad option or input script.
class UsageError : public HostError {
 public:
  explicit UsageError(const std::string& message, Help help = Help::Omitted)
      : HostError(message, USAGE_STATUS, help) {}
};

// A file that cannot be written: the message names the file and the system's reason.
class OutputError : public UsageError {
 public:
  explicit OutputError(const std::string& message) : UsageError(message) {}
};

// A file that cannot be opened for reading: what() is the system's reason, or a line naming
// the file where the reader adds it.
class InputFileError : public HostError {
 public:
  InputFileError(const std::string& reason, bool folderMissing)
      : HostError(reason, INPUT_FILE_STATUS), folderMissing_(folderMissing) {}
  // The file's folder does not exist.
  bool folderMissing() const { return folderMissing_; }

 private:
  bool folderMissing_;
};

// Something the run needs is not here: an encoder missing from libavcodec, a window system or
// video support this build was made without.
class MissingSupport : public HostError {
 public:
  explicit MissingSupport(const std::string& message)
      : HostError(message, MISSING_SUPPORT_STATUS) {}
};

// Says a host error in its one line on standard error, "PROGRAM: message", with "Run with
// --help for HELP_TOPIC." after a wrong option, and returns the status to end with.
int reportHostError(std::string_view program, const HostError& error,
                    std::string_view helpTopic = "the options");

}  // namespace xmas
