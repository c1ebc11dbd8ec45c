/*
 * Formats a plain-text crash log from facts gathered beforehand. BuildCrashLog joins the other
 * functions' results in a fixed order: date and time, program version, system name, description of
 * the exception code, source module and line. Nothing here reads a clock or keeps state, so equal
 * facts give equal text.
 */
#include "system/crash_log.h"

#include <array>
#include <cstdio>
#include <utility>

#include "model/project.h"

namespace tsw {
namespace {

// The texts are the ones users have always seen, spelling included.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 20> kDescriptions{{
    {0xC0000005, "Invalid memory access"},
    {0xC000008C, "Array bounds exceeded"},
    {0x80000003, "Debugger breakpoint reached"},
    {0x80000002, "Misaligned data access"},
    {0xC000008D, "Denormal floating-point operand"},
    {0xC000008E, "Division by zero (floating-point)"},
    {0xC000008F, "Inexact floating-point result"},
    {0xC0000090, "Invalid floating-point operation"},
    {0xC0000091, "Floating-point overflow (exponent to great)"},
    {0xC0000092, "Floating-point stack overflow or underflow"},
    {0xC0000093, "Floating-point underflow (exponent too small)"},
    {0xC000001D, "Illegal instruction"},
    {0xC0000006, "Memory page error"},
    {0xC0000094, "Division by zero "},
    {0xC0000095, "Integer overflow"},
    {0xC0000026, "Exception handler returned unknown value"},
    {0xC0000025, "Exception handler tried to continue after non-continuable exception"},
    {0xC0000096, "Privileged instruction"},
    {0x80000004, "Single step trap"},
    {0xC00000FD, "Stack overflow"},
}};

// The width of two is a minimum: 7 gives "07", while 123 stays "123". Sixteen bytes hold any
// 32-bit int with its sign and terminator.
std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

// Scans the table in order. The returned view points at a string literal, so it stays valid after
// the call.
std::string_view ErrorDescription(std::uint32_t code) {
  for (const auto& [known, text] : kDescriptions)
    if (known == code) return text;
  return "Unknown error code";
}

std::string_view OperatingSystemName() { return "Windows_Future"; }

std::string LogDate(const std::tm& local) {
  // Whatever year a broken clock gives, it is counted without overflow.
  char year[24];
  std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(local.tm_year) + 1900);
  // tm_mon counts from 0, hence the + 1: tm_year 124, tm_mon 0 and tm_mday 5 give "2024/01/05".
  return year + ("/" + TwoDigits(local.tm_mon + 1)) + "/" + TwoDigits(local.tm_mday);
}

std::string LogTime(const std::tm& local) {
  return TwoDigits(local.tm_hour) + ":" + TwoDigits(local.tm_min) + ":" + TwoDigits(local.tm_sec);
}

std::string BuildCrashLog(const CrashLogFacts& facts) {
  std::string log;
  log += "Log generated on: " + LogDate(facts.dateReading) + " at " + LogTime(facts.timeReading) + "\r\n";
  log += "TSW version: " + std::string(kProgramVersion) + "\r\n";
  log += "OS version: " + std::string(OperatingSystemName()) + "\r\n";
  log += "Error description: " + std::string(ErrorDescription(facts.code)) + "\r\n";
  log += "Module name: " + facts.location.module + "\r\n";
  log += "Error line: " + std::to_string(facts.location.line) + "\r\n";
  return log;
}

}  // namespace tsw
