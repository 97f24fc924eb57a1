#pragma once
// A real redis-server for a test, on a free TCP port of 127.0.0.1, keeping nothing on disk; killed when
// the test lets go of it. `available()` is false when the program is not installed (the test then skips,
// saying so) or did not come up.
//
//   fftest::RedisServer redis(dir);
//   if (!redis.available()) GTEST_SKIP() << redis.why();
//   redis.run("SET %s %s", "k", "v");

#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace fftest {

/// A TCP port of 127.0.0.1 nobody listens on just now (bound, read, then given back).
inline std::uint16_t freeTcpPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(0x7F000001u);  // 127.0.0.1
  socklen_t size = sizeof address;
  std::uint16_t port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
}

class RedisServer {
 public:
  /// Seconds redis-server may take to answer a first PING.
  static constexpr double START_SECONDS = 10.0;

  /// On a free port, or on `port` when one is given (a restart where an earlier one ran).
  explicit RedisServer(TempDir& dir, std::uint16_t port = 0) {
    const char* const places[] = {"/usr/bin/redis-server", "/usr/local/bin/redis-server"};
    for (const char* p : places)
      if (std::filesystem::exists(p)) program_ = p;
    if (program_.empty()) {
      why_ = "redis-server is not installed (tools/setup.sh installs it)";
      return;
    }
    // Another port when someone took the one asked for before redis-server could.
    constexpr int ATTEMPTS = 5;
    for (int attempt = 0; attempt < ATTEMPTS && !context_; ++attempt) {
      port_ = port ? port : freeTcpPort();
      if (port_ == 0) continue;
      output_ = dir.file("redis-" + std::to_string(port_) + "-" + std::to_string(attempt) + ".txt");
      process_ = std::make_unique<ChildProcess>(
          program_,
          std::vector<std::string>{"--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "", "--appendonly",
                                   "no", "--dir", dir.path()},
          output_);
      const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(START_SECONDS);
      while (!context_ && !process_->poll() && std::chrono::steady_clock::now() < end) {
        redisContext* c = redisConnect("127.0.0.1", port_);
        if (c && !c->err) {
          redisReply* pong = static_cast<redisReply*>(redisCommand(c, "PING"));
          if (pong && pong->type == REDIS_REPLY_STATUS) context_ = c;
          if (pong) freeReplyObject(pong);
        }
        if (!context_) {
          if (c) redisFree(c);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      if (!context_) process_.reset();
    }
    if (!context_) why_ = "redis-server did not come up: " + readAll(output_);
  }
  ~RedisServer() {
    if (context_) redisFree(context_);
  }
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  bool available() const { return context_ != nullptr; }
  const std::string& why() const { return why_; }
  std::uint16_t port() const { return port_; }
  /// Kills it at once, as a crash would.
  void kill() {
    if (context_) redisFree(context_);
    context_ = nullptr;
    process_.reset();
  }

  /// One command through a connection of the test's own; its reply (null after a failure), which the
  /// caller frees with freeReplyObject.
  redisReply* command(const char* format, ...) {
    if (!context_) return nullptr;
    va_list args;
    va_start(args, format);
    void* reply = redisvCommand(context_, format, args);
    va_end(args);
    return static_cast<redisReply*>(reply);
  }
  /// Runs a command whose reply does not matter.
  void run(const char* format, ...) {
    if (!context_) return;
    va_list args;
    va_start(args, format);
    void* reply = redisvCommand(context_, format, args);
    va_end(args);
    if (reply) freeReplyObject(reply);
  }
  /// The integer reply of a command (EXISTS, ZCARD, ...); -1 for any other.
  long long integer(const char* format, ...) {
    if (!context_) return -1;
    va_list args;
    va_start(args, format);
    auto* reply = static_cast<redisReply*>(redisvCommand(context_, format, args));
    va_end(args);
    const long long value = reply && reply->type == REDIS_REPLY_INTEGER ? reply->integer : -1;
    if (reply) freeReplyObject(reply);
    return value;
  }

 private:
  std::string program_;
  std::string output_;
  std::string why_;
  std::uint16_t port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  redisContext* context_ = nullptr;
};

}  // namespace fftest
