#include "app/error_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace xmas {
namespace {

// A platform whose user can still answer: it is told the report line before the wait, and
// answers with a key after a few idles.
class AnsweringPlatform : public test_support::FakePlatform {
 public:
  std::vector<std::string> reports;
  int idlesAtReport = -1;

  bool canWaitForKey() override { return true; }
  void fatalReportShown(const std::string& line) override {
    reports.push_back(line);
    idlesAtReport = idles;
  }
  void idle() override {
    FakePlatform::idle();
    if (idles == 5) keys.push("a");
  }
};

TEST(FatalReport, TellsThePlatformItsLineOnceBeforeWaiting) {
  AnsweringPlatform p;
  auto s = std::make_unique<Surface>();
  Card card(p, *s);
  reportFatalError(card, CardError(ErrorCode::FileNotFound));
  ASSERT_EQ(p.reports.size(), 1u);
  EXPECT_EQ(p.idlesAtReport, 0);
  EXPECT_EQ(p.reports[0].rfind("File not found in module error_report_test at address ", 0), 0u)
      << p.reports[0];
  EXPECT_GE(p.idles, 5);
}

}  // namespace
}  // namespace xmas
