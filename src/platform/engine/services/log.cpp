/*
 * Sends log entries down one path: the level methods all end in Write, which counts the entry,
 * takes a stack trace if the type's switch is on, prints to stderr and then calls the handlers.
 * One LogState holds the switches, counters and handlers, and a per-thread depth keeps entries
 * logged from inside a trace provider or handler from starting another round. Static initialisers
 * hook the log into event failure reporting and the test resets.
 */
#include "platform/engine/services/log.h"

#include <execinfo.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/test_resets.h"

namespace vanta::engine {

namespace {

struct LogState {
    std::mutex mutex;  // the handler list; entries may come from the network thread
    vanta::Event<LogType, const std::string&, const std::string&> handlers;
    bool console = true;
    std::array<bool, kLogTypeCount> traces{false, false, true, true, true};
    Log::StackTraceProvider provider;
    std::thread::id providerThread;  // script tracebacks only make sense on the script's thread
    std::array<std::atomic<int>, kLogTypeCount> counts{};
};

LogState& S() {
    static LogState* s = new LogState;  // outlives static destructors that may still log
    return *s;
}

// Above zero while this thread is inside the trace provider or a handler. Being per thread, it
// does not hold back entries that other threads log in the meantime.
thread_local int t_Depth = 0;

// backtrace_symbols returns one allocated block, so a single free releases the array and its
// strings. The result is empty when that allocation fails or when there are no more than three
// frames.
std::string NativeBacktrace() {
    void* frames[48];
    int n = backtrace(frames, 48);
    std::string out;
    char** names = backtrace_symbols(frames, n);
    if (!names) return out;
    // Skip the logging frames themselves.
    for (int i = 3; i < n; ++i) {
        out += names[i];
        out += '\n';
    }
    std::free(names);
    return out;
}

// Keeps array access in bounds for values cast from outside the enum: 7 falls back to slot 0 and
// is counted as Log, which is also the name LogTypeName gives it.
int Index(LogType t) noexcept {
    int i = static_cast<int>(t);
    return i >= 0 && i < kLogTypeCount ? i : 0;
}

// A multicast event whose handler threw reports it here and goes on.
void ReportEventFailure(std::exception_ptr failure) noexcept {
    // The inner try rethrows to recover the exception's type. The outer one is needed because an
    // exception leaving a noexcept function would terminate the process.
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            Log::Exception(e);
        } catch (...) {
            Log::Exception("an event handler threw a non-standard exception");
        }
    } catch (...) {
        // Logging itself failed: nothing else can report it.
    }
}

// The comma expression makes the call run during static initialisation; the bool only gives it a
// place to happen.
[[maybe_unused]] const bool s_EventSinkInstalled = (SetEventFailureSink(&ReportEventFailure), true);

}  // namespace

const char* LogTypeName(LogType type) noexcept {
    switch (type) {
        case LogType::Log: return "Log";
        case LogType::Warning: return "Warning";
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Log::Info(std::string_view m) { Write(LogType::Log, m); }
void Log::Warning(std::string_view m) { Write(LogType::Warning, m); }
void Log::Error(std::string_view m) { Write(LogType::Error, m); }
void Log::Assert(std::string_view m) { Write(LogType::Assert, m); }
void Log::Exception(std::string_view m) { Write(LogType::Exception, m); }

void Log::Exception(const std::exception& e) {
    if (auto* ve = dynamic_cast<const vanta::Exception*>(&e)) {
        std::string m = ve->kind();
        m += ": ";
        m += ve->what();
        Write(LogType::Exception, m);
    } else {
        Write(LogType::Exception, e.what());
    }
}

void Log::Write(LogType type, std::string_view message) {
    LogState& s = S();
    s.counts[Index(type)].fetch_add(1, std::memory_order_relaxed);
    std::string msg(message);
    std::string trace;
    // Depth is raised while the trace is taken, so an entry logged by the provider gets no trace
    // of its own and stops at the console. A provider that throws costs the entry its trace, not
    // its delivery.
    if (s.traces[Index(type)] && t_Depth == 0) {
        ++t_Depth;
        try {
            bool own = s.provider && std::this_thread::get_id() == s.providerThread;
            trace = own ? s.provider() : NativeBacktrace();
        } catch (...) {
            trace.clear();
        }
        --t_Depth;
    }
    if (s.console) {
        std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), msg.c_str());
        if (!trace.empty()) std::fprintf(stderr, "%s", trace.c_str());
    }
    if (t_Depth > 0) return;  // an entry logged by a handler goes to the console only
    // The lock is held only for the copy. The mutex is not recursive, so a handler that adds or
    // removes handlers would deadlock if it were still held; such changes show from the next entry
    // on.
    std::vector<Handler> snapshot;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.handlers.empty()) return;
        snapshot = s.handlers.handlers();
    }
    ++t_Depth;
    // Handlers run over a snapshot; a failing handler must not stop the others.
    for (const Handler& h : snapshot) {
        try {
            h(type, msg, trace);
        } catch (const std::exception& e) {
            if (s.console) std::fprintf(stderr, "[Exception] log handler failed: %s\n", e.what());
        } catch (...) {
            if (s.console) std::fprintf(stderr, "[Exception] log handler failed\n");
        }
    }
    --t_Depth;
}

void Log::AddHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().handlers.Add(std::move(handler));
}
bool Log::RemoveHandler(const Handler& handler) {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().handlers.Remove(handler);
}
void Log::ClearHandlers() {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().handlers.Clear();
}
void Log::set_consoleEnabled(bool enabled) noexcept { S().console = enabled; }
bool Log::consoleEnabled() noexcept { return S().console; }

void Log::SetStackTraceLogType(LogType type, bool enabled) noexcept { S().traces[Index(type)] = enabled; }
bool Log::GetStackTraceLogType(LogType type) noexcept { return S().traces[Index(type)]; }
void Log::SetStackTraceProvider(StackTraceProvider provider) {
    S().provider = std::move(provider);
    S().providerThread = std::this_thread::get_id();
}

int Log::Count(LogType type) noexcept { return S().counts[Index(type)].load(std::memory_order_relaxed); }
int Log::failureCount() noexcept {
    return Count(LogType::Error) + Count(LogType::Assert) + Count(LogType::Exception);
}
void Log::ResetCounts() noexcept {
    for (auto& c : S().counts) c.store(0, std::memory_order_relaxed);
}

// ClearHandlers takes the mutex itself, so this must not run with it held. The old providerThread
// may stay, since Write tests the provider first.
void Log::Reset() {
    LogState& s = S();
    ClearHandlers();
    s.console = true;
    s.traces = {false, false, true, true, true};
    s.provider = nullptr;
    ResetCounts();
}

namespace {
[[maybe_unused]] const bool kTestReset = TestResets::Add("Log", 1000, &Log::Reset);
}  // namespace

}  // namespace vanta::engine
