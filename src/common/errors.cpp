/*
 * Gives card errors their texts, throws them, and prints host errors. Both forms of raise() end in
 * a CardError carrying the caller's position, while reportHostError only prints and hands back the
 * status, leaving the ending to its caller.
 */
#include "common/errors.h"

#include <algorithm>
#include <cstdio>

namespace xmas {

// CardError::what() passes this view's data() on as a C string, so each text returned must be
// zero-terminated and outlive the error, as literals do.
std::string_view errorMessage(ErrorCode code) {
  switch (code) {
    case ErrorCode::IllegalFunctionCall:
      return "Illegal function call";
    case ErrorCode::Overflow:
      return "Overflow";
    case ErrorCode::OutOfMemory:
      return "Out of memory";
    case ErrorCode::SubscriptOutOfRange:
      return "Subscript out of range";
    case ErrorCode::TypeMismatch:
      return "Type mismatch";
    case ErrorCode::FileNotFound:
      return "File not found";
    case ErrorCode::InputPastEndOfFile:
      return "Input past end of file";
    case ErrorCode::PathNotFound:
      return "Path not found";
    case ErrorCode::OutOfStackSpace:
      return "Out of stack space";
  }
  return "Unprintable error";
}

void raise(ErrorCode code, CodePosition where) {
  throw CardError(code, where);
}

void raise(ErrorCode code, std::string detail, CodePosition where) {
  CardError error(code, where);
  error.addDetail(std::move(detail));
  throw error;
}

int reportHostError(std::string_view program, const HostError& error, std::string_view helpTopic) {
  // One line: a parser's message may come folded.
  std::string line = error.what();
  std::replace(line.begin(), line.end(), '\n', ' ');
  if (error.pointsToHelp()) {
    line += ". Run with --help for ";
    line += helpTopic;
    line += ".";
  }
  // A string_view need not end in a zero byte, so the program name is printed by its length.
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
               line.c_str());
  return error.exitStatus();
}

}  // namespace xmas
