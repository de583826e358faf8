/*
 * Writes a directory with one file and a configuration, starts nginx on it as a child process and
 * ties that process to the lifetime of an object. The constructor gets a port from the kernel,
 * writes it into the configuration, spawns the child and polls the port until a connect succeeds,
 * so that whoever holds the object can send requests to `Port()` at once. The destructor asks the
 * child to quit and waits for its end.
 */
#pragma once
// Debian's nginx on its own prefix and a free loopback port, in the foreground, serving one
// file: the floor of the transport under a server's answer (the same bytes, no work).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/asio/ip/tcp.hpp>

extern char** environ;

namespace benchfloor {

namespace fs = std::filesystem;

inline unsigned short FreePort() {
    boost::asio::io_context ioc;
    // Port 0 lets the kernel choose; the acceptor closes on return, which leaves the number for
    // nginx to bind.
    boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

inline bool PortAnswers(unsigned short port) {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::socket s(ioc);
    boost::system::error_code ec;
    s.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    return !ec;
}

// Debian's nginx on its own prefix and port, in the foreground, serving one file.
class Nginx {
public:
    Nginx(const fs::path& dir, const std::string& fileBytes, int workers) : dir_(dir) {
        fs::create_directories(dir / "www");
        fs::create_directories(dir / "logs");
        std::ofstream(dir / "www" / "servplano.json", std::ios::binary) << fileBytes;
        port_ = FreePort();
        std::ofstream conf(dir / "nginx.conf");
        // `daemon off` keeps the spawned process itself as the master, so `pid_` stays the process
        // to signal and to wait for.
        conf << "daemon off;\nmaster_process on;\nworker_processes " << workers << ";\n"
             << "user root;\npid " << (dir / "nginx.pid").string() << ";\n"
             << "error_log " << (dir / "logs" / "error.log").string() << " warn;\n"
             << "events { worker_connections 4096; }\n"
             << "http {\n  access_log off;\n  sendfile on;\n  tcp_nodelay on;\n"
             << "  keepalive_requests 100000000;\n  keepalive_timeout 300s;\n"
             << "  default_type application/json;\n"
             << "  client_body_temp_path " << (dir / "tmp").string() << ";\n"
             << "  server {\n    listen 127.0.0.1:" << port_ << " backlog=1024;\n"
             << "    root " << (dir / "www").string() << ";\n  }\n}\n";
        // Flushes the buffered text to the file, which nginx reads as soon as it is spawned.
        conf.close();
        std::string prefix = dir.string() + "/", config = (dir / "nginx.conf").string(),
                    errorLog = (dir / "logs" / "error.log").string();
        const char* argv[] = {"/usr/sbin/nginx", "-p", prefix.c_str(),   "-c",
                              config.c_str(),    "-e", errorLog.c_str(), nullptr};
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            throw std::runtime_error("cannot start /usr/sbin/nginx");
        // Up to 200 tries 10 ms apart give nginx about 2 seconds to begin listening.
        for (int i = 0; i < 200 && !PortAnswers(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!PortAnswers(port_))
            throw std::runtime_error("nginx did not start (see " + errorLog + ")");
    }
    ~Nginx() {
        ::kill(pid_, SIGQUIT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    unsigned short Port() const { return port_; }

private:
    fs::path dir_;
    pid_t pid_ = 0;
    unsigned short port_ = 0;
};

} // namespace benchfloor
