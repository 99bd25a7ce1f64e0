// The built `vanta` as a child process: its standard output and error go to
// files, so a test can wait for a line, send a signal and read the exit status.
// The timeouts are safety nets against a hanging player, never measurements.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vanta::test {

class VantaProcess {
public:
    static std::filesystem::path binary() { return std::filesystem::path(VANTA_BINARY_DIR) / "bin" / "vanta"; }

    VantaProcess(const std::vector<std::string>& args, const std::filesystem::path& logDir)
        : m_Out(logDir / "vanta.out"), m_Err(logDir / "vanta.err") {
        std::filesystem::create_directories(logDir);
        std::vector<std::string> argv{binary().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        m_Pid = fork();
        if (m_Pid == 0) {  // only async-signal-safe calls from here to exec
            int out = open(m_Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(m_Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0) _exit(126);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            execv(raw[0], raw.data());
            _exit(127);
        }
    }
    ~VantaProcess() {
        if (m_Pid > 0 && !m_Done) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }

    void Signal(int sig) { kill(m_Pid, sig); }

    // The exit status (128 + the signal when a signal ended it), or -1 when it
    // was still running after `seconds` (it is left running).
    int Poll(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int st = 0;
            if (waitpid(m_Pid, &st, WNOHANG) == m_Pid) {
                m_Done = true;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The same, but a process still running after `seconds` is killed.
    int Wait(double seconds = 60) {
        const int status = Poll(seconds);
        if (status == -1) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
            m_Done = true;
        }
        return status;
    }

    // Waits until standard error holds `text` (standard error is written line by line).
    bool WaitForErr(const std::string& text, double seconds = 60) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (err().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::string out() const { return Read(m_Out); }
    std::string err() const { return Read(m_Err); }

private:
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path m_Out, m_Err;
    pid_t m_Pid = -1;
    bool m_Done = false;
};

// Occurrences of `part` in `text`.
inline int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace vanta::test
