#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "tests/support/TestSupport.h"

// A local HTTP server on 127.0.0.1 (tests/support/loopback_http_server.py) serving the files of a
// folder on a free port, for the tests that fetch over HTTP. It runs as a child process for the
// life of the object. `stats` asks the server how often each path was requested.
namespace qvtest {

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(const std::filesystem::path& root)
        : LoopbackHttpServer(root, sourceDir() / "tests/support/loopback_http_server.py") {}
    // With the server script named (programs without the test support, such as the benchmarks).
    LoopbackHttpServer(const std::filesystem::path& root, const std::filesystem::path& scriptPath) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        const std::string script = scriptPath.string();
        const std::string rootText = root.string();
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // The server ends with the test program, however that ends (an abort skips the
            // destructor): an orphan would hold the test runner's output pipe open for good.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(0);
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execlp("python3", "python3", script.c_str(), rootText.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        FILE* out = ::fdopen(fds[0], "r");
        char line[64] = {};
        const bool read = out && std::fgets(line, sizeof line, out);
        if (out) std::fclose(out);
        if (!read) throw std::runtime_error("the loopback server did not start");
        port_ = std::stoi(line);
    }
    ~LoopbackHttpServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    // Stops the server process and lets it go on: while it is stopped, connections are taken by
    // the system and nothing is answered, so a request stays in flight.
    void suspend() const { ::kill(pid_, SIGSTOP); }
    void resume() const { ::kill(pid_, SIGCONT); }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // The server's counters: {path: {"requests": n, "conditional": n, "notModified": n}}.
    nlohmann::json stats() const { return nlohmann::json::parse(rawGet("/__stats")); }
    void resetStats() const { rawGet("/__reset"); }
    int requests(const std::string& path) const {
        const auto s = stats();
        return s.contains(path) ? s[path]["requests"].get<int>() : 0;
    }

private:
    // A plain HTTP/1.0 request over a socket, so the counters are read without the client under test.
    std::string rawGet(const std::string& path) const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) throw std::runtime_error("socket failed");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            throw std::runtime_error("cannot reach the loopback server");
        }
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        (void)::write(fd, request.data(), request.size());
        std::string response;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) response.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        const auto bodyStart = response.find("\r\n\r\n");
        return bodyStart == std::string::npos ? std::string() : response.substr(bodyStart + 4);
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

// A loopback port on which nothing listens: a connection there is refused at once.
inline int refusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace qvtest
