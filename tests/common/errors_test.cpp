// Each layer's errors end the program with a status of their own: a script or a shell tells a
// machine that lacks an encoder from a usage error and from every fault of the card.

#include "common/errors.h"

#include <gtest/gtest.h>

namespace xmas {
namespace {

TEST(Errors, EachLayerHasAStatusOfItsOwn) {
  EXPECT_EQ(UsageError("--until wants seconds").exitStatus(), 2);
  const MissingSupport missing("no libx264 encoder");
  EXPECT_EQ(missing.exitStatus(), 69);
  EXPECT_STREQ(missing.what(), "no libx264 encoder");
  for (const ErrorCode code :
       {ErrorCode::IllegalFunctionCall, ErrorCode::Overflow, ErrorCode::OutOfMemory,
        ErrorCode::SubscriptOutOfRange, ErrorCode::TypeMismatch, ErrorCode::FileNotFound,
        ErrorCode::InputPastEndOfFile, ErrorCode::PathNotFound, ErrorCode::OutOfStackSpace}) {
    const int status = CardError(code).exitStatus();
    EXPECT_NE(status, 0);
    EXPECT_NE(status, USAGE_STATUS);
    EXPECT_NE(status, MISSING_SUPPORT_STATUS);
  }
}

}  // namespace
}  // namespace xmas
