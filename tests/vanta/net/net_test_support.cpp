/*
 * Gives the network tests something to talk to on the loopback address, and steps the engine while
 * they wait. LoopbackServer runs a handler on its own thread for each accepted connection, and
 * NginxPeer and WsPeer start real programs through ChildProcess. Their constructors return once
 * the port is known or the start has failed, so a test checks the peer before connecting to its
 * port. Destructors stop the threads and processes, and the temporary directory must outlive the
 * processes that write to it.
 */
#include "net_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/engine/objects/engine.h"

extern char** environ;

namespace nettest {

namespace fs = std::filesystem;

// The condition is tested before the first frame, so one that already holds costs no frame. It is
// called repeatedly on the caller's thread and should be cheap and free of side effects.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!done()) {
        // The last look covers a condition that became true after the loop test.
        if (Clock::now() > deadline) return done();
        vanta::engine::Engine::Step(1.0f / 60.0f);
        // The short sleep lets network and server threads run. Each frame reports 1/60 s to the
        // engine although less real time may pass, so engine time can run ahead of the clock.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration) {
    auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        vanta::engine::Engine::Step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system to choose; getsockname then tells which port it was. The socket is
    // closed before returning, so the number is not reserved, and 0 comes back if the bind fails.
    a.sin_port = 0;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ::close(fd);
    return port;
}

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vanta-net-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with its own
    // terminating NUL.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    m_Path = buf.data();
}

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_Path, ec);
}

void WriteFile(const fs::path& p, std::string_view content) {
    std::ofstream f(p, std::ios::binary);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A file that cannot be opened reads as empty text, so a log can be asked for before anything has
// written it.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

namespace {

// The result points into the caller's strings, which must stay alive and unchanged until the
// program is spawned. The null at the end is how the spawn call finds the end of the list.
std::vector<char*> Argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

bool WaitPid(pid_t pid, std::chrono::milliseconds timeout, int* status) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        pid_t r = ::waitpid(pid, status, WNOHANG);
        // A failed waitpid also ends the wait, since there is then no child left to wait for;
        // status is not written in that case.
        if (r == pid || r < 0) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const fs::path& log) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // With /dev/null as input, a program that asks a question gets end of file instead of waiting
    // for an answer.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The order matters: descriptor 1 must already be the log when 2 is made a copy of it, so both
    // streams end up in the same file.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid;
    auto args = Argv(argv);
    int rc = ::posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawnp returns its error number directly. A failed start, a timeout and an end by
    // signal all give -1, so 0 is the one result that means success.
    if (rc != 0) return -1;
    int status = 0;
    if (!WaitPid(pid, std::chrono::seconds(60), &status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
    }
    // PATH of an ordinary user often lacks /usr/sbin, where servers such as nginx tend to be
    // installed.
    return ::access((fs::path("/usr/sbin") / name).c_str(), X_OK) == 0;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const fs::path& stderrLog) {
    int in[2], out[2];
    // The close-on-exec flag keeps the raw pipe ends out of this child and of others started
    // meanwhile. The copies made as descriptors 0 and 1 do not carry the flag and stay open in the
    // child.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, stderrLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    auto args = Argv(argv);
    pid_t pid;
    int rc = ::posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    // After the spawn the parent drops the child's two pipe ends. If it kept out[1], ReadLine
    // would not see end of file when the child exits.
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return;
    }
    m_Pid = pid;
    m_In = in[1];
    m_Out = out[0];
}

ChildProcess::~ChildProcess() { Stop(); }

std::string ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // One read can bring several lines, so buffered text is used first: from "a\nb\n" this
        // call returns "a" and the next one "b" without touching the pipe.
        if (auto nl = m_Buffered.find('\n'); nl != std::string::npos) {
            std::string line = m_Buffered.substr(0, nl);
            m_Buffered.erase(0, nl + 1);
            return line;
        }
        // Timeout and end of stream both return an empty string, the same as a blank line. A last
        // line without a line feed is never returned.
        if (m_Out < 0) return {};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return {};
        pollfd p{m_Out, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return {};
        char buf[4096];
        ssize_t n = ::read(m_Out, buf, sizeof buf);
        if (n <= 0) {
            ::close(m_Out);
            m_Out = -1;
            continue;
        }
        m_Buffered.append(buf, static_cast<std::size_t>(n));
    }
}

bool ChildProcess::Exited() {
    if (m_Pid <= 0) return true;
    int status;
    if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
        // A successful waitpid frees the process number for reuse, so it is forgotten here; a
        // later Kill or Stop then cannot signal an unrelated process.
        m_Pid = -1;
        return true;
    }
    return false;
}

void ChildProcess::Kill(int signal) {
    if (m_Pid > 0) ::kill(m_Pid, signal);
}

// Closing its input first gives a child that reads it to the end a chance to leave by itself.
// SIGTERM follows, and after 5 seconds SIGKILL, which cannot be ignored. The fields are reset on
// the way, so a second call does nothing.
void ChildProcess::Stop() {
    if (m_In >= 0) ::close(m_In);
    m_In = -1;
    if (m_Pid > 0) {
        int status;
        ::kill(m_Pid, SIGTERM);
        if (!WaitPid(m_Pid, std::chrono::seconds(5), &status)) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, &status, 0);
        }
        m_Pid = -1;
    }
    if (m_Out >= 0) ::close(m_Out);
    m_Out = -1;
}

// --- Peer

Peer::~Peer() { Close(); }

void Peer::Close() {
    // The lock orders this against Interrupt, which the server calls from another thread. With
    // m_Fd at -1 the descriptor is closed just once and a reused number is never shut down.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
}

void Peer::Interrupt() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A shutdown wakes a handler blocked in poll or recv but keeps the descriptor valid, since the
    // handler may still be using it. A close here could let the number be reused under it.
    if (m_Fd >= 0) ::shutdown(m_Fd, SHUT_RDWR);
}

std::string Peer::ReadUntil(std::string_view marker, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    // Bytes left over from an earlier read come first, or they would be lost or seen out of order.
    std::string got = std::move(pending);
    pending.clear();
    for (;;) {
        // The search covers all the text gathered so far, so a marker split over two reads is
        // still found. For "GET /\r\n\r\nxy" the first 9 bytes are returned, marker included, and
        // "xy" is kept for the next read. On timeout or end of stream the text comes back without
        // the marker, which the caller has to check.
        if (auto at = got.find(marker); at != std::string::npos) {
            pending = got.substr(at + marker.size());
            got.resize(at + marker.size());
            return got;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || m_Fd < 0) return got;
        pollfd p{m_Fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return got;
        char buf[4096];
        ssize_t n = ::recv(m_Fd, buf, sizeof buf, 0);
        if (n <= 0) return got;
        got.append(buf, static_cast<std::size_t>(n));
    }
}

Bytes Peer::ReadExactly(std::size_t n, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    Bytes out(pending.begin(), pending.end());
    pending.clear();
    // With 10 bytes pending and n = 4, the first 4 are returned and the other 6 go back to
    // pending.
    if (out.size() > n) {
        pending.assign(out.begin() + static_cast<std::ptrdiff_t>(n), out.end());
        out.resize(n);
    }
    while (out.size() < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || m_Fd < 0) break;
        pollfd p{m_Fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        std::uint8_t buf[65536];
        // The request is capped at what is still missing, so nothing past n is taken from the
        // socket. The result is shorter than n if time runs out or the peer closes.
        ssize_t r = ::recv(m_Fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

bool Peer::WaitForEof(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || m_Fd < 0) return false;
        pollfd p{m_Fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buf[4096];
        ssize_t n = ::recv(m_Fd, buf, sizeof buf, 0);
        // A receive error such as a reset counts as the end too. Data that arrived before it is
        // kept in pending for a later read.
        if (n <= 0) return true;
        pending.append(buf, static_cast<std::size_t>(n));
    }
}

bool Peer::Write(std::string_view data) {
    std::size_t off = 0;
    while (off < data.size()) {
        // send may take just part of the data, so the loop continues from the offset. MSG_NOSIGNAL
        // turns a write to a closed connection into an error return; without it SIGPIPE would by
        // default end the whole test process.
        ssize_t n = ::send(m_Fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

bool Peer::Write(const Bytes& data) {
    return Write(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

void Peer::ShutdownWrite() {
    // Only the sending side is shut: the client sees end of stream but can still send, and this
    // peer can still read.
    if (m_Fd >= 0) ::shutdown(m_Fd, SHUT_WR);
}

void Peer::Abort() {
    if (m_Fd < 0) return;
    linger l{1, 0};
    ::setsockopt(m_Fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();  // with linger 0 the close sends a reset
}

// --- LoopbackServer

LoopbackServer::LoopbackServer(Handler handler) : m_Handler(std::move(handler)) {
    m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port field stays 0 from the initialiser, so the system picks a free one, read back
    // below. Unlike with FreePort, the socket stays bound, so nobody else can take the port.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_Listen, 512) != 0)
        throw std::runtime_error("listen failed");
    socklen_t len = sizeof a;
    ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_Port = ntohs(a.sin_port);
    // The thread starts last because AcceptLoop uses the listening socket at once.
    m_Thread = std::thread([this] { AcceptLoop(); });
}

// The order is essential. The accept thread is joined first, so no peer or worker can be added any
// more. Then the peers are interrupted, which wakes handlers waiting on their sockets, and the
// workers are joined last; joining them earlier could block on a handler still waiting for its
// client.
LoopbackServer::~LoopbackServer() {
    m_Stop = true;
    ::shutdown(m_Listen, SHUT_RDWR);
    if (m_Thread.joinable()) m_Thread.join();
    ::close(m_Listen);
    {
        // Unblock handlers still waiting on their peers.
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto& p : m_Peers) p->Interrupt();
    }
    for (auto& t : m_Workers)
        if (t.joinable()) t.join();
}

void LoopbackServer::AcceptLoop() {
    while (!m_Stop) {
        pollfd p{m_Listen, POLLIN, 0};
        // The 50 ms timeout bounds how long the loop can go without looking at m_Stop.
        int r = ::poll(&p, 1, 50);
        if (r <= 0) continue;
        int fd = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Without this option small writes could be held back and merged, which would undo tests
        // that send a response in tiny pieces.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++m_Accepted;
        auto peer = std::make_shared<Peer>(fd);
        // The peer is listed before its worker starts, so the destructor can interrupt each
        // running handler. The list also shares ownership, so a connection stays open after its
        // handler returns until the server goes, unless the handler closes it.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Peers.push_back(peer);
        m_Workers.emplace_back([this, peer] { m_Handler(*peer); });
    }
}

// --- TestCa

TestCa::TestCa(const TempDir& dir, const std::string& name) {
    fs::path log = dir / (name + "-openssl.log");
    fs::path caKey = dir / (name + ".key");
    caCert = dir / (name + ".pem");
    serverKey = dir / (name + "-server.key");
    serverCert = dir / (name + "-server.pem");
    fs::path csr = dir / (name + "-server.csr");
    fs::path ext = dir / (name + "-server.ext");
    // The alternative names cover the two ways the tests address the server, by name and by IP
    // address.
    WriteFile(ext,
              "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
              "basicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n");
    // The steps depend on each other: create the self-signed CA, create the server key with its
    // request, then sign that request with the CA. The chain stops at the first failure and leaves
    // ok false. -nodes writes the keys without a passphrase, so nginx can load them unattended.
    ok = RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-keyout", caKey.string(), "-out", caCert.string(), "-days", "2", "-subj",
                     "/CN=Vanta Test CA " + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                     "keyUsage=critical,keyCertSign,cRLSign"},
                    log) == 0 &&
         RunProgram({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-keyout", serverKey.string(), "-out", csr.string(), "-subj", "/CN=localhost"},
                    log) == 0 &&
         RunProgram({"openssl", "x509", "-req", "-in", csr.string(), "-CA", caCert.string(), "-CAkey",
                     caKey.string(), "-CAcreateserial", "-out", serverCert.string(), "-days", "2", "-extfile",
                     ext.string()},
                    log) == 0;
}

// --- NginxPeer

NginxPeer::NginxPeer(const TempDir& dir, const fs::path& docroot, const TestCa* tls) : m_Dir(dir.path()) {
    fs::path prefix = dir / (tls ? "nginx-tls" : "nginx");
    fs::create_directories(prefix / "tmp");
    // The port is free when asked; another process could take it before nginx
    // binds, so a failed start is retried on a new port.
    for (int attempt = 0; attempt < 3 && m_Port == 0; ++attempt) {
        int port = FreePort();
        std::string p = prefix.string();
        std::ostringstream conf;
        // With daemon and master process off, nginx stays in the very process that was spawned, so
        // ChildProcess can signal and reap it directly.
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
             << "error_log " << p << "/error.log;\npid " << p << "/nginx.pid;\n"
             << "events { worker_connections 256; }\n"
             << "http {\n  access_log off;\n  default_type application/octet-stream;\n"
             << "  client_body_temp_path " << p << "/tmp;\n  proxy_temp_path " << p << "/tmp;\n"
             << "  fastcgi_temp_path " << p << "/tmp;\n  uwsgi_temp_path " << p << "/tmp;\n"
             << "  scgi_temp_path " << p << "/tmp;\n"
             << "  server {\n    listen 127.0.0.1:" << port << (tls ? " ssl" : "") << ";\n"
             << "    server_name localhost;\n";
        if (tls)
            conf << "    ssl_certificate " << tls->serverCert.string() << ";\n"
                 << "    ssl_certificate_key " << tls->serverKey.string() << ";\n";
        conf << "    root " << docroot.string() << ";\n"
             // Server-side includes drop the length, so these answers come chunked.
             << "    location /push/ { alias " << docroot.string() << "/; ssi on; ssi_types *; }\n"
             << "  }\n}\n";
        // The configuration is written anew on each attempt because the port in it changes.
        WriteFile(prefix / "nginx.conf", conf.str());
        m_Process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"nginx", "-e", p + "/error.log", "-c", p + "/nginx.conf", "-p", p + "/"},
            prefix / "stderr.log");
        // If the program could not be spawned at all, another port would not help, so there is no
        // retry.
        if (!m_Process->running()) return;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            // A successful connect is the sign that nginx is listening, so tests can connect as
            // soon as the constructor returns.
            bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (up) {
                m_Port = port;
                break;
            }
            if (m_Process->Exited()) break;  // nginx gave up (port taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The failed process is stopped before the next attempt, which uses the same directory and
        // configuration file.
        if (m_Port == 0) m_Process.reset();
    }
    m_Dir = prefix;
}

NginxPeer::~NginxPeer() { m_Process.reset(); }

std::string NginxPeer::log() const { return ReadFile(m_Dir / "error.log") + ReadFile(m_Dir / "stderr.log"); }

// --- WsPeer

namespace {
fs::path WsPeerDir() { return fs::path(VANTA_SOURCE_DIR) / "tests" / "peers" / "ws"; }
}  // namespace

// The reason is written only when the answer is false; why must then point to a string.
bool WsPeer::Available(std::string* why) {
    if (!HaveProgram("node")) {
        *why = "node is not installed";
        return false;
    }
    if (!fs::exists(WsPeerDir() / "node_modules" / "ws")) {
        *why = "tests/peers/ws/node_modules is missing: run scripts/setup";
        return false;
    }
    return true;
}

WsPeer::WsPeer() {
    m_Process = std::make_unique<ChildProcess>(
        std::vector<std::string>{"node", (WsPeerDir() / "echo_server.js").string()}, m_Dir / "stderr.log");
    // The script announces itself with one line: "port 4567" gives 4567, read from the fifth
    // character on. If nothing suitable arrives within 15 seconds, m_Port is left as it was.
    std::string line = m_Process->ReadLine(std::chrono::seconds(15));
    if (line.rfind("port ", 0) == 0) m_Port = std::atoi(line.c_str() + 5);
}

WsPeer::~WsPeer() { m_Process.reset(); }

void WsPeer::Kill() {
    m_Process->Kill(SIGKILL);
    // The wait lasts about one second at most, 500 rounds of 2 ms. Exited also reaps the child, so
    // normally the process is gone when Kill returns.
    for (int i = 0; i < 500 && !m_Process->Exited(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The port line was already taken by the constructor, so what comes here are the lines printed
// after it. An empty result means a timeout or the end of the output.
std::string WsPeer::NextEvent(std::chrono::milliseconds timeout) { return m_Process->ReadLine(timeout); }

}  // namespace nettest
