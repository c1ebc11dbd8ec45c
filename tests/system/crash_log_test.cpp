// The crash log's text, the exception codes of the fatal signals and the
// command line that carries a failure to the crash-report program.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "system/crash_log.h"
#include "system/crash_report_request.h"
#include "system/signal_exception_codes.h"

namespace tsw::test {
namespace {

// Checks, on fixed inputs and without a real failure, the three steps between a fatal signal and
// its log: a signal becomes an exception code, a command line becomes a request, and a set of
// facts becomes the text. The exception code links them: it travels as hexadecimal on the command
// line and selects the log's description. LocalTime supplies the clock readings, counting years
// from 1900 and months from 0 as std::tm does, so March 2024 is stored as 124 and 2.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(CrashLog, IsSixLinesEachEndedByCrLf) {
  CrashLogFacts facts;
  facts.dateReading = LocalTime(2024, 3, 7, 9, 5, 3);
  // With equal readings this case cannot tell which one supplies the date and which the time; the
  // next test separates them.
  facts.timeReading = facts.dateReading;
  facts.code = 0xC0000094;
  facts.location = {"/src/app/main_window.cpp", 1234};
  // Comparing the whole text also fixes the zero padding and the blank after "Division by zero",
  // which belongs to the description.
  EXPECT_EQ(BuildCrashLog(facts),
            "Log generated on: 2024/03/07 at 09:05:03\r\n"
            "TSW version: 2.1\r\n"
            "OS version: Windows_Future\r\n"
            "Error description: Division by zero \r\n"
            "Module name: /src/app/main_window.cpp\r\n"
            "Error line: 1234\r\n");
}

TEST(CrashLog, DateAndTimeComeFromTheirOwnReadings) {
  // The clock passed midnight between the two readings.
  CrashLogFacts facts;
  facts.dateReading = LocalTime(2023, 12, 31, 23, 59, 59);
  facts.timeReading = LocalTime(2024, 1, 1, 0, 0, 0);
  facts.code = 0xC0000005;
  const std::string log = BuildCrashLog(facts);
  // The stamp is nearly a day before both readings, because the date comes from the first and the
  // time from the second.
  EXPECT_EQ(log.substr(0, log.find("\r\n")), "Log generated on: 2023/12/31 at 00:00:00");
  // Here tm_year is 987 - 1900 = -913, and the resulting year is padded to four digits.
  EXPECT_EQ(LogDate(LocalTime(987, 11, 23, 0, 0, 0)), "0987/11/23");
  EXPECT_EQ(LogTime(LocalTime(2024, 1, 1, 23, 7, 9)), "23:07:09");
}

TEST(CrashLog, NoFrameOfOursGivesAnEmptyModuleAndLineZero) {
  // Default facts hold no location, yet both lines stay in the log. The leading line end in the
  // searched text makes sure the label starts a line.
  const std::string log = BuildCrashLog(CrashLogFacts{});
  EXPECT_NE(log.find("\r\nModule name: \r\nError line: 0\r\n"), std::string::npos);
}

// Codes are matched whole: 0xC0000094 + 0x10000000 is 0xD0000094, one digit away from division by
// zero, and must stay unknown.
TEST(CrashLog, DescriptionsByCodeWithTheirExactSpelling) {
  const struct {
    std::uint32_t code;
    const char* text;
  } cases[] = {
      {0xC0000005, "Invalid memory access"},
      {0xC0000094, "Division by zero "},
      {0xC000008E, "Division by zero (floating-point)"},
      {0xC0000091, "Floating-point overflow (exponent to great)"},
      {0xC0000093, "Floating-point underflow (exponent too small)"},
      {0xC0000025, "Exception handler tried to continue after non-continuable exception"},
      {0xC00000FD, "Stack overflow"},
      {0x80000004, "Single step trap"},
      {0, "Unknown error code"},
      {0xC0000094 + 0x10000000, "Unknown error code"},
      {kOwnSignalCodeBase + SIGABRT, "Unknown error code"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorDescription(c.code), c.text) << std::hex << c.code;
}

TEST(SignalExceptionCodes, EachFatalSignalMapsToItsFailure) {
  const struct {
    int signal, signalCode;
    // Separates two failures that both arrive as SIGSEGV: a fault on the guard gives the stack
    // overflow code, one elsewhere the memory access code.
    bool onGuard;
    std::uint32_t code;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, false, 0xC0000005}, {SIGSEGV, SEGV_ACCERR, true, 0xC00000FD},
      {SIGBUS, BUS_ADRALN, false, 0x80000002},   {SIGFPE, FPE_INTDIV, false, 0xC0000094},
      {SIGFPE, FPE_INTOVF, false, 0xC0000095},   {SIGFPE, FPE_FLTDIV, false, 0xC000008E},
      {SIGFPE, FPE_FLTOVF, false, 0xC0000091},   {SIGFPE, FPE_FLTUND, false, 0xC0000093},
      {SIGFPE, FPE_FLTRES, false, 0xC000008F},   {SIGFPE, FPE_FLTINV, false, 0xC0000090},
      {SIGFPE, FPE_FLTSUB, false, 0xC000008C},   {SIGILL, ILL_ILLOPC, false, 0xC000001D},
      {SIGTRAP, TRAP_BRKPT, false, 0x80000003},
      // Sent by another process, a SIGFPE says nothing about its kind.
      {SIGFPE, SI_USER, false, kOwnSignalCodeBase + SIGFPE}, {SIGABRT, SI_TKILL, false, kOwnSignalCodeBase + SIGABRT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExceptionCodeForSignal(c.signal, c.signalCode, c.onGuard), c.code) << c.signal << "/" << c.signalCode;
}

TEST(CrashReportRequest, ReadsTheCommandLineTheHandlerWrites) {
  // The code and the frames are hexadecimal without a prefix, while the process id and clock
  // readings are decimal. A repeated --own adds a folder and keeps the order.
  const std::optional<CrashReportRequest> request = ParseCrashReportRequest(
      {"--print", "--own", "/a/src/", "--own", "/b/", "--release", "3", "--pid", "4242", "--code", "c0000094", "--date", "1709798703",
       "--time", "1709798704", "--frames", "55d0c0ffee12", "7f0000001000"});
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->printOnly);
  EXPECT_EQ(request->ownSourceFolders, (std::vector<std::string>{"/a/src/", "/b/"}));
  EXPECT_EQ(request->releaseFd, 3);
  EXPECT_EQ(request->pid, 4242);
  EXPECT_EQ(request->code, 0xC0000094u);
  EXPECT_EQ(request->dateSeconds, 1709798703);
  EXPECT_EQ(request->timeSeconds, 1709798704);
  EXPECT_EQ(request->frames, (std::vector<std::uint64_t>{0x55d0c0ffee12, 0x7f0000001000}));
}

TEST(CrashReportRequest, RefusesIncompleteOrMalformedCommandLines) {
  const std::vector<std::string> complete{"--pid", "1", "--code", "5", "--date", "0", "--time", "0"};
  ASSERT_TRUE(ParseCrashReportRequest(complete));
  // Without --release the descriptor is -1, meaning none was given.
  EXPECT_EQ(ParseCrashReportRequest(complete)->releaseFd, -1);
  // Apart from the empty list, each entry spoils a valid command line in one way. An explicit -1
  // for --release is refused although it is the default.
  const std::vector<std::vector<std::string>> wrong{
      {},
      {"--pid", "1", "--code", "5", "--date", "0"},
      {"--pid", "1", "--code", "5", "--date", "0", "--time"},
      {"--pid", "x1", "--code", "5", "--date", "0", "--time", "0"},
      {"--pid", "1", "--code", "5g", "--date", "0", "--time", "0"},
      {"--pid", "1", "--code", "5", "--date", "0", "--time", "0", "--frames", "12", "zz"},
      {"--pid", "1", "--code", "5", "--date", "0", "--time", "0", "--colour", "red"},
      {"--release", "-1", "--pid", "1", "--code", "5", "--date", "0", "--time", "0"},
  };
  for (const auto& arguments : wrong) EXPECT_FALSE(ParseCrashReportRequest(arguments)) << arguments.size();
}

// The clock readings come from the failed program; by hand anything can be
// given. A reading whose local date has no four-digit year is refused as
// bad usage, and the log's own date writing copes with any year.
TEST(CrashReportRequest, RefusesClockReadingsOutsideTheYearsALogCanShow) {
  struct Case {
    const char* date;
    const char* time;
    bool accepted;
  };
  // The last accepted second is 172800 seconds, two days, before the year 9999 ends in UTC, so no
  // time zone can move the local date into the year 10000. Date and time are each held to the
  // limit separately.
  const Case cases[] = {
      {"0", "0", true},
      {"253402127999", "253402127999", true},  // late in the year 9999 wherever one lives
      {"253402128000", "0", false},
      {"0", "253402128000", false},
      {"9223372036854775807", "0", false},
      {"0", "67767976233316800", false},  // the year 2147485547
      {"-1", "0", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseCrashReportRequest({"--pid", "1", "--code", "5", "--date", c.date, "--time", c.time}).has_value(),
              c.accepted)
        << c.date << " " << c.time;
  std::tm last{};
  // This is the largest 32-bit int, so adding 1900 in that type would overflow; the expected year
  // needs a wider one.
  last.tm_year = 2147483647;
  last.tm_mon = 11;
  last.tm_mday = 31;
  EXPECT_EQ(LogDate(last), "2147485547/12/31");
}

}  // namespace
}  // namespace tsw::test
