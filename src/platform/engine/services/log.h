// The engine log. Every entry goes to the registered handlers (the console
// handler, a log file, the crash reporter hook) with its type and, when the
// type's stack trace switch is on, a stack trace. Entries are counted per type:
// the player exits with an error status when any error, assert or exception
// was logged.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/core/delegate.h"

namespace vanta::engine {

enum class LogType { Log, Warning, Error, Assert, Exception };

inline constexpr int kLogTypeCount = 5;

// "Log", "Warning", "Error", "Assert", "Exception".
const char* LogTypeName(LogType type) noexcept;

class Log {
public:
    // (type, message, stackTrace); stackTrace is empty when traces are off for the type.
    using Handler = vanta::Delegate<void(LogType, const std::string&, const std::string&)>;
    // Produces the stack trace for an entry (the script layer installs one that
    // returns the script traceback).
    using StackTraceProvider = vanta::Delegate<std::string()>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Assert(std::string_view message);
    static void Exception(std::string_view message);
    // "<Kind>: <message>" for framework exceptions, the what() text otherwise.
    static void Exception(const std::exception& e);
    static void Write(LogType type, std::string_view message);

    // Handlers run in the order they were added. A handler that logs from inside
    // a handler does not recurse: that entry only reaches the console.
    static void AddHandler(Handler handler);
    static bool RemoveHandler(const Handler& handler);
    static void ClearHandlers();
    // The built-in handler writing "[Type] message" to stderr; on by default.
    static void set_consoleEnabled(bool enabled) noexcept;
    static bool consoleEnabled() noexcept;

    static void SetStackTraceLogType(LogType type, bool enabled) noexcept;
    static bool GetStackTraceLogType(LogType type) noexcept;
    // Used for entries logged on the thread that installs it; null restores the
    // native backtrace.
    static void SetStackTraceProvider(StackTraceProvider provider);

    static int Count(LogType type) noexcept;
    // Errors + asserts + exceptions.
    static int failureCount() noexcept;
    static void ResetCounts() noexcept;

    // Back to defaults: no handlers, console on, traces on for Error/Assert/Exception
    // only, native backtrace, counters zero.
    static void Reset();
};

}  // namespace vanta::engine
