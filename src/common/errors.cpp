/*
 * Gives the card's error numbers their texts and throws them as CardError, with the caller's
 * position and perhaps a line of detail.
 */
#include "common/errors.h"

namespace xmas {

// Each text is a literal, hence null-terminated: CardError::what() hands out its data() as a C
// string.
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
  // Reached only by a value that is no enumerator.
  return "Unprintable error";
}

void raise(ErrorCode code, CodePosition where) {
  throw CardError(code, where);
}

// The detail is added before the throw, so handlers see it complete.
void raise(ErrorCode code, std::string detail, CodePosition where) {
  CardError error(code, where);
  error.addDetail(std::move(detail));
  throw error;
}

}  // namespace xmas
