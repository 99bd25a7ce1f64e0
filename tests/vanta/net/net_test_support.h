// Peers and frame pumping for the transport tests. Every peer listens on
// 127.0.0.1 only, at a port the OS picks, and is stopped by its destructor.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vanta/data/bytes.h"

namespace nettest {

using Clock = std::chrono::steady_clock;
using vanta::Bytes;

// Runs engine frames (and with them the scheduler and every socket's drain)
// until `done` holds or `timeout` passes; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs frames for a while (to show that nothing more arrives).
void PumpFor(std::chrono::milliseconds duration);

// A port on 127.0.0.1 that nothing listens on right now.
int FreePort();

Bytes ToBytes(std::string_view s);
std::string ToString(const Bytes& b);

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_Path; }
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }

private:
    std::filesystem::path m_Path;
};

void WriteFile(const std::filesystem::path& p, std::string_view content);
std::string ReadFile(const std::filesystem::path& p);

// Runs a program (no shell) and waits; returns its exit status, -1 when it could
// not start. Its output goes to `log`.
int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& log);
bool HaveProgram(const std::string& name);

// A child process with a pipe on stdin (closed on stop: the peers exit on it)
// and stdout read line by line.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& stderrLog);
    ~ChildProcess();
    bool running() const { return m_Pid > 0; }
    // The next stdout line, or "" after the timeout or at end of output.
    std::string ReadLine(std::chrono::milliseconds timeout);
    void Kill(int signal);
    // True once the process has ended (and it is reaped).
    bool Exited();
    void Stop();

private:
    pid_t m_Pid = -1;
    int m_In = -1;
    int m_Out = -1;
    std::string m_Buffered;
};

// A connection accepted by LoopbackServer, with blocking helpers.
class Peer {
public:
    explicit Peer(int fd) : m_Fd(fd) {}
    ~Peer();
    // Reads until `marker` has been seen (returns everything read so far) or EOF.
    std::string ReadUntil(std::string_view marker, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads exactly n bytes (fewer at EOF / timeout).
    Bytes ReadExactly(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // True when the client closed its side (EOF) within the timeout.
    bool WaitForEof(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool Write(std::string_view data);
    bool Write(const Bytes& data);
    void ShutdownWrite();
    // Closes at once with a reset, as a killed process would.
    void Abort();
    void Close();
    // From another thread: wakes a handler blocked on this connection.
    void Interrupt();
    int fd() const { return m_Fd; }
    // Bytes read by ReadUntil past its marker, kept for the next read.
    std::string pending;

private:
    std::mutex m_Mutex;  // closing vs. Interrupt, so a reused descriptor is never touched
    int m_Fd;
};

// A TCP server in the test process: every accepted connection runs `handler` on
// its own thread. Stops accepting and joins every handler on destruction.
class LoopbackServer {
public:
    using Handler = std::function<void(Peer&)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    int port() const { return m_Port; }
    int accepted() const { return m_Accepted.load(); }

private:
    void AcceptLoop();

    Handler m_Handler;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Accepted{0};
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::vector<std::thread> m_Workers;
    std::vector<std::shared_ptr<Peer>> m_Peers;
};

// A test certificate authority made with the openssl command, and a server
// certificate it signed for localhost and 127.0.0.1.
struct TestCa {
    explicit TestCa(const TempDir& dir, const std::string& name = "ca");
    bool ok = false;
    std::filesystem::path caCert, serverCert, serverKey;
};

// Debian's nginx on 127.0.0.1 with a configuration written into a temporary
// folder: /push/<file> answers with a chunked body, /<file> with a Content-Length
// body, from `docroot`. With `tls` it listens for https instead.
class NginxPeer {
public:
    NginxPeer(const TempDir& dir, const std::filesystem::path& docroot, const TestCa* tls = nullptr);
    ~NginxPeer();
    bool ok() const { return m_Port > 0; }
    int port() const { return m_Port; }
    std::string log() const;

private:
    std::unique_ptr<ChildProcess> m_Process;
    std::filesystem::path m_Dir;
    int m_Port = 0;
};

// The Node.js `ws` echo server of tests/peers/ws.
class WsPeer {
public:
    WsPeer();
    ~WsPeer();
    bool ok() const { return m_Port > 0; }
    int port() const { return m_Port; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(m_Port) + "/"; }
    // The next event line the server printed ("closed <code> <reason>").
    std::string NextEvent(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Ends the server process at once, as a crash would.
    void Kill();
    static bool Available(std::string* why);

private:
    TempDir m_Dir;
    std::unique_ptr<ChildProcess> m_Process;
    int m_Port = 0;
};

}  // namespace nettest
