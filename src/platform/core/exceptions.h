// Error types shared by every layer. Each carries the message text and the
// framework's kind name ("ArgumentException", ...), which scripts and logs see.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace vanta {

class Exception : public std::runtime_error {
public:
    explicit Exception(std::string message, const char* kind = "Exception")
        : std::runtime_error(std::move(message)), m_Kind(kind) {}
    const char* kind() const noexcept { return m_Kind; }
    std::string message() const { return what(); }

private:
    const char* m_Kind;
};

#define VANTA_EXCEPTION(Name, Base)                                                   \
    class Name : public Base {                                                        \
    public:                                                                           \
        explicit Name(std::string message, const char* kind = #Name)                  \
            : Base(std::move(message), kind) {}                                       \
    }

// Argument errors remember the parameter name, like the platform they mimic.
class ArgumentException : public Exception {
public:
    explicit ArgumentException(std::string message, std::string param = {},
                               const char* kind = "ArgumentException")
        : Exception(std::move(message), kind), m_Param(std::move(param)) {}
    const std::string& paramName() const noexcept { return m_Param; }

private:
    std::string m_Param;
};

// ArgumentNullException(param, messageKey), ArgumentOutOfRangeException(param, messageKey):
// the parameter comes first, as the framework writes them.
class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string param, std::string message = "Value cannot be null.")
        : ArgumentException(std::move(message), std::move(param), "ArgumentNullException") {}
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(std::string param,
                                         std::string message = "Specified argument was out of the range of valid values.")
        : ArgumentException(std::move(message), std::move(param), "ArgumentOutOfRangeException") {}
};

VANTA_EXCEPTION(FormatException, Exception);
VANTA_EXCEPTION(OverflowException, Exception);
VANTA_EXCEPTION(InvalidOperationException, Exception);
VANTA_EXCEPTION(NotSupportedException, Exception);
VANTA_EXCEPTION(ObjectDisposedException, InvalidOperationException);
VANTA_EXCEPTION(NullReferenceException, Exception);
VANTA_EXCEPTION(IndexOutOfRangeException, Exception);
VANTA_EXCEPTION(KeyNotFoundException, Exception);
VANTA_EXCEPTION(IOException, Exception);
VANTA_EXCEPTION(EndOfStreamException, IOException);
VANTA_EXCEPTION(FileNotFoundException, IOException);
// Data that cannot be decoded: corrupt, truncated, or larger than a decoder may build.
VANTA_EXCEPTION(InvalidDataException, Exception);
// A Lua error that reached C++ (message includes the Lua traceback when there is one).
VANTA_EXCEPTION(ScriptError, Exception);

}  // namespace vanta
