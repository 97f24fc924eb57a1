// A load generator for the room server: simulated clients in rooms of 8 over real ENet on 127.0.0.1,
// each streaming its fighter at the game's send rate and making a match's remote calls, while the server
// runs on one thread of a process of its own.
//
// Each size runs in a fresh process (so its memory figure is its own) that opens the server and forks the
// clients. With `--server-core N` the server process pins itself to core N and the client process takes
// the other cores the program was started on (`taskset -c 8-14 ./build/room_load --server-core 9` keeps
// everything within 8-14); without it the server keeps the affinity it was started with (pin it: `taskset
// -c 3 ./build/room_load`) and the client process moves itself to every other core of the machine. The
// server's one thread waits in ppoll() on the server's socket, no longer than the next room's held
// streams may wait, then services it, as `flopfight-server` does; its CPU time comes from
// CLOCK_THREAD_CPUTIME_ID over the measured window, so whatever else runs on that core does not count.
// On loopback the kernel hands each datagram to its receiver's socket (and wakes the receiver) inside the
// sender's sendmsg, so the server's CPU time holds the receiving half of what it sends as well, which a
// network card and the clients' machines would otherwise take.
//
// The clients: each simulated client is its own ENet connection (its own peer on the server, with its
// own reliable window, acknowledgements and sequence numbers), but several share one client-side ENet
// host and UDP socket, a few hundred per client thread. 5,000 client hosts would be 5,000 sockets polled
// one by one by a handful of threads, which measures the clients' polling rather than the server; the
// server sees the same peers, datagrams and packets either way, so this needs no more file descriptors
// than threads. One server takes at most EnetRoomHost::MAX_CLIENTS clients (ENet numbers a host's peers
// in 12 bits), so above that the one server thread drives several servers on ports of their own, each
// with whole rooms, as one process hosting more rooms than one ENet host holds would; the table says how
// many.
//
// A client connects, sends Connect, and either creates a room of 8 (every eighth client) or, once every
// room exists, joins one at random; it then spawns its fighter (two streamed views) and, when every
// client is in its room, streams both views at the send rate (its torso body's state, ten floats, two of
// which carry the send time; its arm aim, one float) and calls "RPC_OnAttack" (a Vec2) and
// "RPC_SetHealth" (an int32) in turn, two calls a second.
//
// Each size runs twice: first with every stream relayed at once and a server tick for whatever traffic woke
// it (the server before it batched), then as the server runs by default: holding a room's streams up to
// ff::STREAM_HOLD_SECONDS to send them together (and each member's calls with them), its ticks at least
// ff::MIN_TICK_GAP_SECONDS apart (`--hold-ms H` runs only that hold, 0 for neither). While the server
// holds, each client lines its sends up with its room's batches: it takes the mean phase at which the
// others' torso states reach it, less its round trip (the lowest of the last few seconds, timed from its
// reliable packets' acknowledgements), and moves its next send a quarter of the way there, at most a
// twentieth of the interval, so its rate stays the send rate. `--frame-hz F` has the clients send and read
// only on frames of F per second, each client's at an offset of its own, as the game's do: a client then
// sends on the frame nearest the time it aims at. Relay latency is the time from a client handing a torso
// state to ENet to another client of its room decoding it, both in the client process on one monotonic
// clock, so it includes the client threads' own delay in reading.
//
// Prints, per size and hold: clients, the hold in ms, rooms, servers, messages into and out of the server
// per second (as the clients sent and received them), the UDP datagrams the server sent per second (ENet's
// own counts: acknowledgements and pings included), stream states per batch and the share of batches that
// left at the hold time rather than complete, the share of expected deliveries that arrived, the server's
// CPU microseconds per client per second and its share of its core, p50 and p99 relay latency (and p50 and
// p99 of the attack calls, whose Vec2 carries their send time, as held calls wait for a batch), and the
// server process's resident memory (and what it grew by since the server opened); the ratios of the held
// run to the other (datagrams, messages, CPU, p99); then the targets:
// 2,000 clients on one core with a p99 under 5 ms and at least 99% of the deliveries through, and the
// goal of 5,000.
//   room_load [clients...] [--seconds S] [--hold-ms H] [--server-core N] [--frame-hz F]
//                                          sizes (default 500 2000 5000), measured seconds each (default 5)
//   room_load --rooms-alone [clients]      the same traffic handed straight to a RoomHost, no sockets:
//                                          the server's own CPU per delivery (checks, codec, rooms)

#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "net/enet_link.h"
#include "net/enet_room_host.h"
#include "net/room_codec.h"
#include "net/room_host.h"
#include "platform/room_transport.h"

namespace {

constexpr int ROOM_SIZE = 8;
/// The game's Multiplayer::sendRate: states per second of every streamed view.
constexpr double SEND_RATE = 20.0;
/// Remote calls per second per player in a match (attacks and the hit points they change).
constexpr double CALLS_PER_SECOND = 2.0;
constexpr double DEFAULT_SECONDS = 5.0;
constexpr double MAX_SECONDS = 120.0;
/// Streaming before the measured window, so that it starts in the steady state (the clients in step
/// with their rooms' batches, where the server holds streams).
constexpr double WARMUP_SECONDS = 2.0;
constexpr int MAX_CLIENTS_ARG = 20'000;
/// Simulated clients per client thread, about: few enough that a thread keeps up with its deliveries.
constexpr int CLIENTS_PER_THREAD = 200;
constexpr int MAX_CLIENT_THREADS = 12;
/// Connections one client thread has in their handshake at once.
constexpr int MAX_CONNECTING = 32;
/// Longest the clients take to connect and join before the run counts as failed.
constexpr double SETUP_SECONDS = 60.0;
/// A server is serviced at least this often even when nothing arrives (ENet's resends and pings).
constexpr double MAX_SERVICE_GAP_SECONDS = 0.002;
constexpr const char* GAME_VERSION = "1";
constexpr const char* FIGHTER_PATH = "Quellforms/PlayerController";
/// Views of one fighter that stream: the torso body and the arm aim.
constexpr std::int32_t STREAMED_VIEWS = 2;
/// Runs one size and writes its row to a pipe: how the program starts each size afresh (not for users).
constexpr const char* RUN_ONE_OPTION = "--run-one";
/// Times the rooms alone, without sockets (relayOnlyMicros).
constexpr const char* RELAY_ONLY_OPTION = "--rooms-alone";
constexpr int TARGET_CLIENTS = 2000;
constexpr int GOAL_CLIENTS = 5000;
constexpr double TARGET_P99_MS = 5.0;
/// Deliveries that must arrive for a size to count as kept up with (streams are unreliable, but
/// loopback loses nothing unless a socket buffer overflows).
constexpr double TARGET_DELIVERED = 0.99;
/// Latency histogram: bins of this many microseconds, up to LATENCY_BINS of them, the last open-ended.
constexpr std::uint64_t LATENCY_BIN_US = 10;
constexpr std::size_t LATENCY_BINS = 20'000;
/// Most a client moves its send time in one send interval to meet its room's batch: small enough that
/// its rate stays the send rate (a twentieth of the interval), large enough to line up within the warm-up.
constexpr double MAX_PHASE_NUDGE_SECONDS = 0.05 / SEND_RATE;
/// The share of its distance from the room's phase that a client moves by each interval. The clients
/// follow each other, so whatever all of them misjudge (the round trip, the hold) moves the whole room,
/// by this share of it an interval: small, so that the rate moves by a fraction of a percent.
constexpr double PHASE_GAIN = 0.25;
/// Seconds over which a client takes the lowest round trip it sees (two windows: the last and this one).
constexpr double ROUND_TRIP_WINDOW_SECONDS = 2.0;
constexpr double MAX_HOLD_MS = 1000.0 * ff::MAX_STREAM_HOLD_SECONDS;
/// Frame rates --frame-hz takes: at least the send rate, at most a fast monitor's.
constexpr double MIN_FRAME_HZ = SEND_RATE;
constexpr double MAX_FRAME_HZ = 240.0;

/// How a size is run: with the server holding a room's streams to send them together (and the clients
/// lining their sends up with their room's batches), or each stream relayed at once.
struct RunOptions {
  double holdSeconds = ff::STREAM_HOLD_SECONDS;
  /// The core the server thread runs on, -1 for the core set it was started with.
  int serverCore = -1;
  /// Frames per second the clients send and read on, as the game does (each client's frames at an
  /// offset of its own); 0 for any time.
  double frameHz = 0.0;
};

/// How the simulated clients time their sends.
struct ClientTiming {
  /// Lines sends up with the room's batches.
  bool align = false;
  double frameHz = 0.0;
};

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::uint64_t monotonicMicros() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

/// The resident memory of this process, megabytes (0 when /proc cannot be read).
double residentMegabytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0.0;
  char line[256];
  double kb = 0.0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atof(line + 6);
  std::fclose(f);
  return kb / 1024.0;
}

/// The UDP socket of this process bound to `port`, or -1: the server keeps its ENet host to itself, and
/// its thread has to wait on several of them at once.
int socketOnPort(std::uint16_t port) {
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    if (address.sin_family == AF_INET && ntohs(address.sin_port) == port) return fd;
  }
  return -1;
}

void writeAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) return;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

// What the client process reports, and what a size's run reports ---------------------------------------

struct Latency {
  std::int64_t samples = 0;
  double p50Ms = 0.0;
  double p99Ms = 0.0;
  double maxMs = 0.0;
};

/// Plain data, written whole through a pipe.
struct ClientFigures {
  std::int32_t inRoom = 0;  // clients that got into a room and spawned
  std::int32_t lost = 0;    // connections that closed during the run
  std::int32_t threads = 0;
  double windowSeconds = 0.0;
  std::int64_t streamsSent = 0;
  std::int64_t callsSent = 0;
  std::int64_t streamsReceived = 0;
  std::int64_t callsReceived = 0;
  /// Deliveries the messages sent should have made: one per other member of the sender's room.
  std::int64_t expected = 0;
  Latency states;
  Latency calls;
  char error[160] = {};
};

struct Row {
  std::int32_t clients = 0;
  std::int32_t rooms = 0;
  std::int32_t servers = 0;
  double holdMs = 0.0;
  double inPerSecond = 0.0;
  double outPerSecond = 0.0;
  /// UDP datagrams the servers sent, and stream states per batch they held them in.
  double datagramsOutPerSecond = 0.0;
  double streamsPerBatch = 0.0;
  /// Share of the batches that left at the hold time, not complete.
  double atHoldTime = 0.0;
  double delivered = 0.0;  // share of expected deliveries that arrived
  double cpuMicrosPerClient = 0.0;
  double coreShare = 0.0;  // server thread CPU seconds per wall second
  double p50Ms = 0.0;
  double p99Ms = 0.0;
  double maxMs = 0.0;
  /// The attack calls' relay latency.
  double callP50Ms = 0.0;
  double callP99Ms = 0.0;
  double rssMb = 0.0;
  double rssBeforeMb = 0.0;  // the same process before the server opened
  std::int32_t clientThreads = 0;
  bool ran = false;
  char error[160] = {};

  bool targetsHold() const { return ran && error[0] == 0 && p99Ms < TARGET_P99_MS && delivered >= TARGET_DELIVERED; }
};

void setError(char (&out)[160], const std::string& text) { std::snprintf(out, sizeof out, "%s", text.c_str()); }

// The clients -------------------------------------------------------------------------------------------

enum class Phase : int { Setup, Streaming, Measuring, Stop };

/// What every client thread reads or adds to.
struct Shared {
  int clients = 0;
  int rooms = 0;
  std::atomic<int> roomsCreated{0};
  std::atomic<int> inRoom{0};
  std::atomic<int> lost{0};
  std::atomic<Phase> phase{Phase::Setup};
  std::atomic<bool> failed{false};
  std::uint64_t epochMicros = 0;
};

/// The shortest round trip seen lately: ENet's estimate follows every wait in a queue, on the server and
/// here, which differs from client to client; its low over a few seconds is the network's share.
struct MinRoundTrip {
  double windowStart = 0.0;
  double current = 1e9;
  double previous = 1e9;
  void take(double sample, double now) {
    if (now - windowStart >= ROUND_TRIP_WINDOW_SECONDS) {
      previous = current;
      current = 1e9;
      windowStart = now;
    }
    current = std::min(current, sample);
  }
  /// Seconds; 0 before the first sample.
  double lowest() const {
    const double low = std::min(current, previous);
    return low < 1e9 ? low : 0.0;
  }
};

struct SimClient {
  enum class Stage { Connecting, AwaitingService, Creating, WaitingToJoin, Joining, InRoom, Gone };
  /// The room's states received since this client's last send, as a sum of unit vectors of their phase
  /// within the send interval (their mean phase is where the room's batch arrives).
  double phaseX = 0.0;
  double phaseY = 0.0;
  MinRoundTrip roundTrip;
  ENetPeer* peer = nullptr;
  int index = 0;
  Stage stage = Stage::Connecting;
  std::int32_t actor = 0;
  int members = 0;
  double nextStream = 0.0;
  double nextCall = 0.0;
  double retryAt = 0.0;
  bool attackNext = true;
  bool creator() const { return index % ROOM_SIZE == 0; }
};

class ClientThread {
 public:
  ClientThread(Shared& shared, std::vector<int> indices, const std::vector<std::uint16_t>& ports, ClientTiming timing)
      : shared_(shared),
        align_(timing.align),
        frameHz_(timing.frameHz),
        latency_(LATENCY_BINS, 0),
        callLatency_(LATENCY_BINS, 0) {
    host_ = enet_host_create(nullptr, indices.size(), ff::enet_link::CHANNELS, 0, 0);
    if (!host_) {
      fail("cannot create a client ENet host");
      return;
    }
    clients_.resize(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) clients_[i].index = indices[i];
    // Whole rooms go to one server: eight clients in a row, rooms dealt out in turn.
    for (std::uint16_t port : ports) {
      ENetAddress address{};
      enet_address_set_host_ip(&address, "127.0.0.1");
      address.port = port;
      servers_.push_back(address);
    }
  }
  ~ClientThread() {
    if (host_) enet_host_destroy(host_);
  }
  ClientThread(const ClientThread&) = delete;
  ClientThread& operator=(const ClientThread&) = delete;

  void run() {
    if (!host_) return;
    while (shared_.phase.load() != Phase::Stop && !shared_.failed.load()) {
      const double now = monotonicSeconds();
      double nextDue = now + 0.001;
      if (shared_.phase.load() == Phase::Setup)
        setupStep(now);
      else
        nextDue = std::min(nextDue, sendDue(now));
      enet_host_flush(host_);
      ENetEvent event;
      // What this pass reads arrived when the thread woke; the time read one by one would hold the
      // thread's own delay in getting through it, which differs from client to client.
      passStart_ = monotonicSeconds();
      while (enet_host_service(host_, &event, 0) > 0) onEvent(event);
      // Wait for traffic, or until the next state is due, whichever comes first.
      double wait = std::max(0.0, nextDue - monotonicSeconds());
      pollfd pfd{static_cast<int>(host_->socket), POLLIN, 0};
      timespec ts{0, static_cast<long>(wait * 1e9)};
      ppoll(&pfd, 1, &ts, nullptr);
    }
    for (SimClient& c : clients_)
      if (c.peer && c.stage != SimClient::Stage::Gone) enet_peer_disconnect_now(c.peer, 0);
    enet_host_flush(host_);
  }

  /// Relay latencies of torso states and of attack calls seen in the measured window, histograms of
  /// LATENCY_BIN_US bins.
  const std::vector<std::uint32_t>& latency() const { return latency_; }
  const std::vector<std::uint32_t>& callLatency() const { return callLatency_; }
  /// Counted in the measured window only.
  std::int64_t streamsSent = 0, callsSent = 0, streamsReceived = 0, callsReceived = 0, expected = 0;
  /// Why this thread stopped the run, if it did.
  std::string error;

 private:
  void fail(const std::string& why) {
    if (!shared_.failed.exchange(true)) error = why;
  }

  bool send(SimClient& c, const ff::RoomRequest& request) {
    std::string why;
    auto bytes = ff::encodeRequest(request, why);
    if (!bytes) {
      fail(std::string(ff::requestName(request)) + " does not encode: " + why);
      return false;
    }
    const bool unreliable = ff::isUnreliable(request);
    ENetPacket* packet = enet_packet_create(bytes->data(), bytes->size(),
                                            unreliable ? 0u : static_cast<enet_uint32>(ENET_PACKET_FLAG_RELIABLE));
    if (!unreliable && align_ && c.stage == SimClient::Stage::InRoom) {
      packet->userData = new AckWatch{&c, monotonicSeconds()};
      packet->freeCallback = &AckWatch::onFreed;
    }
    if (enet_peer_send(c.peer, unreliable ? ff::enet_link::STREAM_CHANNEL : ff::enet_link::RELIABLE_CHANNEL, packet) <
        0) {
      enet_packet_destroy(packet);
      return false;
    }
    return true;
  }

  /// A reliable packet of a client on its way: ENet lets go of it when the server's acknowledgement
  /// arrives, which gives a round trip to the microsecond. ENet's own estimate is whole milliseconds,
  /// smoothed in integer steps that stop up to 7 ms from the truth: too coarse to line sends up by.
  struct AckWatch {
    SimClient* client;
    double sentAt;
    static void onFreed(ENetPacket* packet) {
      auto* watch = static_cast<AckWatch*>(packet->userData);
      const double now = monotonicSeconds();
      watch->client->roundTrip.take(now - watch->sentAt, now);
      delete watch;
    }
  };

  /// Starts connections up to MAX_CONNECTING at once: thousands of handshakes at the same moment
  /// overflow the sockets' buffers and time out, which is a connect storm, not the load measured here.
  void connectSome() {
    while (connecting_ < MAX_CONNECTING && nextConnect_ < clients_.size()) {
      SimClient& c = clients_[nextConnect_++];
      const ENetAddress& server = servers_[static_cast<std::size_t>(c.index / ROOM_SIZE) % servers_.size()];
      c.peer = enet_host_connect(host_, &server, ff::enet_link::CHANNELS, ff::enet_link::PROTOCOL_VERSION);
      if (!c.peer) return fail("cannot start a connection");
      c.peer->data = &c;
      ++connecting_;
    }
  }

  std::string nickname(const SimClient& c) const { return "load-" + std::to_string(c.index); }

  void setupStep(double now) {
    connectSome();
    if (shared_.roomsCreated.load() < shared_.rooms) return;
    for (SimClient& c : clients_)
      if (c.stage == SimClient::Stage::WaitingToJoin && now >= c.retryAt) {
        send(c, ff::request::JoinRandom{nickname(c), {}});
        c.stage = SimClient::Stage::Joining;
      }
  }

  /// Sends what is due; the time the next state or call is due.
  double sendDue(double now) {
    const bool measuring = shared_.phase.load() == Phase::Measuring;
    double nextDue = now + 1.0;
    for (SimClient& c : clients_) {
      if (c.stage != SimClient::Stage::InRoom) continue;
      if (c.nextStream == 0.0) {
        // Clients of a room stream out of step with each other, as real ones do.
        c.nextStream = now + (static_cast<double>(c.index * 7919 % 1000) / 1000.0) / SEND_RATE;
        c.nextCall = now + (static_cast<double>(c.index * 104729 % 1000) / 1000.0) / CALLS_PER_SECOND;
      }
      if (now >= onFrame(c, c.nextStream, false)) {
        sendStreams(c, measuring);
        // A thread that fell behind does not send a burst to catch up.
        c.nextStream = std::max(c.nextStream + 1.0 / SEND_RATE, now);
        if (align_) c.nextStream += phaseNudge(c);
      }
      if (now >= c.nextCall) {
        sendCall(c, measuring);
        c.nextCall = std::max(c.nextCall + 1.0 / CALLS_PER_SECOND, now);
      }
      nextDue = std::min({nextDue, onFrame(c, c.nextStream, false), c.nextCall});
    }
    return nextDue;
  }

  /// How far to move the client's next send so that its state reaches the server with its room's others:
  /// the others' states arrive here at their mean phase, so they left the server about half a round trip
  /// before, and reached it from their senders half a round trip before that. Bounded, so that the client
  /// drifts into step over a few intervals rather than jumping.
  double phaseNudge(SimClient& c) const {
    const double x = std::exchange(c.phaseX, 0.0), y = std::exchange(c.phaseY, 0.0);
    if (x == 0.0 && y == 0.0) return 0.0;
    const double interval = 1.0 / SEND_RATE;
    const double arrival = std::atan2(y, x) / (2.0 * std::numbers::pi) * interval;
    const double roundTrip = c.roundTrip.lowest();
    const double off = std::remainder(arrival - roundTrip - c.nextStream, interval);
    return std::clamp(PHASE_GAIN * off, -MAX_PHASE_NUDGE_SECONDS, MAX_PHASE_NUDGE_SECONDS);
  }

  /// With frames, the frame of `c` nearest `t` (or the first at or after it, `after`): a game sends on the
  /// frame nearest the time it aims at, and sees what arrived at the next frame.
  double onFrame(const SimClient& c, double t, bool after) const {
    if (frameHz_ <= 0.0) return t;
    const double offset = static_cast<double>(c.index * 104723 % 1000) / 1000.0 / frameHz_;
    const double k = (t - offset) * frameHz_;
    return offset + (after ? std::ceil(k) : std::round(k)) / frameHz_;
  }

  void notePhase(SimClient& c, double at) {
    const double angle = 2.0 * std::numbers::pi * std::remainder(at, 1.0 / SEND_RATE) * SEND_RATE;
    c.phaseX += std::cos(angle);
    c.phaseY += std::sin(angle);
  }

  std::uint64_t sinceEpoch() const { return monotonicMicros() - shared_.epochMicros; }

  /// Counts the time since `sentAt` (on sinceEpoch()'s clock, in two parts each exact in a float) in
  /// `histogram`.
  void noteLatency(std::vector<std::uint32_t>& histogram, float hi, float lo) const {
    const auto sentAt = (static_cast<std::uint64_t>(hi) << 20) | static_cast<std::uint64_t>(lo);
    const std::uint64_t now = sinceEpoch();
    const std::uint64_t us = now > sentAt ? now - sentAt : 0;
    ++histogram[std::min<std::uint64_t>(us / LATENCY_BIN_US, LATENCY_BINS - 1)];
  }

  void sendStreams(SimClient& c, bool measuring) {
    const std::int32_t torso = c.actor * ff::VIEW_IDS_PER_ACTOR + 1;
    const std::uint64_t sentAt = sinceEpoch();
    // Position, rotation (a unit quaternion), velocity, angular velocity; the send time rides in the
    // velocity, in two parts each exact in a float.
    ff::RpcArgs torsoState{1.5f,
                           -0.35f,
                           0.0f,
                           0.0f,
                           0.0f,
                           0.0f,
                           1.0f,
                           static_cast<float>(sentAt >> 20),
                           static_cast<float>(sentAt & 0xFFFFF),
                           0.0f};
    bool ok = send(c, ff::request::Stream{torso, std::move(torsoState)});
    ok = send(c, ff::request::Stream{torso + 1, {0.25f}}) && ok;
    if (measuring && ok) {
      streamsSent += STREAMED_VIEWS;
      expected += STREAMED_VIEWS * std::max(0, c.members - 1);
    }
  }

  void sendCall(SimClient& c, bool measuring) {
    const std::int32_t view = c.actor * ff::VIEW_IDS_PER_ACTOR + 1;
    ff::request::Call call{view, c.attackNext ? "RPC_OnAttack" : "RPC_SetHealth", {}};
    // The attack's direction carries its send time, as the torso state does.
    const std::uint64_t sentAt = sinceEpoch();
    if (c.attackNext)
      call.args.emplace_back(eng::Vec2{static_cast<float>(sentAt >> 20), static_cast<float>(sentAt & 0xFFFFF)});
    else
      call.args.emplace_back(std::int32_t{100});
    c.attackNext = !c.attackNext;
    if (send(c, call) && measuring) {
      ++callsSent;
      expected += std::max(0, c.members - 1);
    }
  }

  void onEvent(ENetEvent& event) {
    auto* c = static_cast<SimClient*>(event.peer->data);
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (c) {
          --connecting_;
          send(*c, ff::request::Connect{GAME_VERSION});
          c->stage = SimClient::Stage::AwaitingService;
        }
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (c && c->stage == SimClient::Stage::Connecting) --connecting_;
        if (c && c->stage != SimClient::Stage::Gone) {
          c->stage = SimClient::Stage::Gone;
          shared_.lost.fetch_add(1);
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        if (c) onPacket(*c, {event.packet->data, event.packet->dataLength});
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  /// One packet from the server: one delivery, or a pack of states.
  void onPacket(SimClient& c, std::span<const std::uint8_t> bytes) {
    std::string why;
    decoded_.clear();
    if (!ff::decodeDeliveries(bytes, decoded_, why)) return fail("a delivery does not decode: " + why);
    for (const ff::RoomDelivery& d : decoded_) onDelivery(c, d);
  }

  void onDelivery(SimClient& c, const ff::RoomDelivery& delivery) {
    const ff::RoomDelivery* d = &delivery;
    const bool measuring = shared_.phase.load() == Phase::Measuring;
    if (auto* s = std::get_if<ff::delivery::Stream>(&*d)) {
      // The torso states mark where the room's batches arrive (one a sender and interval).
      if (align_ && s->values.size() == 10) notePhase(c, onFrame(c, passStart_, true));
      if (!measuring) return;
      ++streamsReceived;
      float hi = 0.0f, lo = 0.0f;
      if (s->values.size() == 10 && ff::rpcArg(s->values, 7, hi) && ff::rpcArg(s->values, 8, lo))
        noteLatency(latency_, hi, lo);
      return;
    }
    if (auto* call = std::get_if<ff::delivery::Call>(&*d)) {
      if (!measuring) return;
      ++callsReceived;
      eng::Vec2 sentAt;
      if (call->method == "RPC_OnAttack" && ff::rpcArg(call->args, 0, sentAt))
        noteLatency(callLatency_, sentAt.x, sentAt.y);
      return;
    }
    if (std::holds_alternative<ff::delivery::Connected>(*d)) {
      if (c.creator()) {
        send(c, ff::request::CreateRoom{{ROOM_SIZE, true, true, true}, nickname(c), {}});
        c.stage = SimClient::Stage::Creating;
      } else {
        c.stage = SimClient::Stage::WaitingToJoin;
      }
      return;
    }
    if (auto* joined = std::get_if<ff::delivery::JoinedRoom>(&*d)) {
      c.actor = joined->localActor;
      c.members = static_cast<int>(joined->participants.size());
      send(c, ff::request::Spawn{FIGHTER_PATH, {0.0f, 0.0f}, {}, c.actor * ff::VIEW_IDS_PER_ACTOR + 1, STREAMED_VIEWS});
      if (c.creator()) shared_.roomsCreated.fetch_add(1);
      c.stage = SimClient::Stage::InRoom;
      shared_.inRoom.fetch_add(1);
      return;
    }
    if (std::holds_alternative<ff::delivery::ParticipantEntered>(*d)) {
      ++c.members;
      return;
    }
    if (std::holds_alternative<ff::delivery::ParticipantLeft>(*d)) {
      --c.members;
      return;
    }
    if (std::holds_alternative<ff::delivery::JoinRandomFailed>(*d)) {
      // Every room exists before anyone joins, so this is a room filled by others meanwhile: try again.
      c.stage = SimClient::Stage::WaitingToJoin;
      c.retryAt = monotonicSeconds() + 0.05;
      return;
    }
    if (auto* failed = std::get_if<ff::delivery::CreateRoomFailed>(&*d))
      return fail("a room was not created: " + failed->message);
  }

  Shared& shared_;
  bool align_ = false;
  double frameHz_ = 0.0;
  double passStart_ = 0.0;
  ENetHost* host_ = nullptr;
  std::vector<SimClient> clients_;
  std::vector<ENetAddress> servers_;
  std::size_t nextConnect_ = 0;
  int connecting_ = 0;
  std::vector<std::uint32_t> latency_;
  std::vector<std::uint32_t> callLatency_;
  std::vector<ff::RoomDelivery> decoded_;
};

/// The upper edge of the bin below which `share` of the samples lie, milliseconds.
double percentileMs(const std::vector<std::uint64_t>& hist, std::int64_t total, double share) {
  if (total == 0) return 0.0;
  const auto rank = static_cast<std::int64_t>(std::ceil(share * static_cast<double>(total)));
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < hist.size(); ++i) {
    seen += static_cast<std::int64_t>(hist[i]);
    if (seen >= rank) return static_cast<double>((i + 1) * LATENCY_BIN_US) / 1000.0;
  }
  return static_cast<double>(hist.size() * LATENCY_BIN_US) / 1000.0;
}

Latency summarise(const std::vector<std::uint64_t>& hist) {
  Latency out;
  for (std::uint64_t n : hist) out.samples += static_cast<std::int64_t>(n);
  out.p50Ms = percentileMs(hist, out.samples, 0.50);
  out.p99Ms = percentileMs(hist, out.samples, 0.99);
  for (std::size_t i = hist.size(); i-- > 0;)
    if (hist[i]) {
      out.maxMs = static_cast<double>((i + 1) * LATENCY_BIN_US) / 1000.0;
      break;
    }
  return out;
}

/// The CPUs of `pool` but the server's, for the client process; empty when that leaves none.
cpu_set_t clientCpus(const cpu_set_t& pool, const cpu_set_t& server, int& count) {
  cpu_set_t out;
  CPU_ZERO(&out);
  count = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &pool) && !CPU_ISSET(cpu, &server)) {
      CPU_SET(cpu, &out);
      ++count;
    }
  return out;
}

/// The client process: connects, joins, streams and measures, then reports through `out`: a 'B' when
/// the measured window begins, an 'E' when it ends, then the figures.
[[noreturn]] void runClients(int clients, const std::vector<std::uint16_t>& ports, double seconds,
                             const cpu_set_t& pool, const cpu_set_t& serverCpus, ClientTiming timing, int out) {
  int cpuCount = 0;
  cpu_set_t cpus = clientCpus(pool, serverCpus, cpuCount);
  if (cpuCount > 0) sched_setaffinity(0, sizeof cpus, &cpus);
  const int threads = std::clamp((clients + CLIENTS_PER_THREAD - 1) / CLIENTS_PER_THREAD, 1,
                                 std::max(1, std::min(MAX_CLIENT_THREADS, cpuCount)));
  Shared shared;
  shared.clients = clients;
  shared.rooms = (clients + ROOM_SIZE - 1) / ROOM_SIZE;
  shared.epochMicros = monotonicMicros();

  std::vector<std::unique_ptr<ClientThread>> workers;
  for (int t = 0; t < threads; ++t) {
    std::vector<int> indices;
    for (int i = t; i < clients; i += threads) indices.push_back(i);
    workers.push_back(std::make_unique<ClientThread>(shared, std::move(indices), ports, timing));
  }
  std::vector<std::thread> running;
  for (auto& w : workers) running.emplace_back([&w] { w->run(); });

  ClientFigures f;
  f.threads = threads;
  const double setupEnd = monotonicSeconds() + SETUP_SECONDS;
  while (shared.inRoom.load() < clients && !shared.failed.load() && monotonicSeconds() < setupEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  f.inRoom = shared.inRoom.load();
  const bool ready = f.inRoom == clients && !shared.failed.load();
  if (ready) {
    shared.phase = Phase::Streaming;
    std::this_thread::sleep_for(std::chrono::duration<double>(WARMUP_SECONDS));
  }
  writeAll(out, "B", 1);
  const double start = monotonicSeconds();
  if (ready) {
    shared.phase = Phase::Measuring;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  shared.phase = Phase::Streaming;
  f.windowSeconds = monotonicSeconds() - start;
  writeAll(out, "E", 1);
  // Deliveries still on their way when the window closed are not counted, like sends after it.
  shared.phase = Phase::Stop;
  for (auto& t : running) t.join();

  std::vector<std::uint64_t> hist(LATENCY_BINS, 0), callHist(LATENCY_BINS, 0);
  std::string error = ready ? "" : "only " + std::to_string(f.inRoom) + " clients got into their rooms";
  for (auto& w : workers) {
    f.streamsSent += w->streamsSent;
    f.callsSent += w->callsSent;
    f.streamsReceived += w->streamsReceived;
    f.callsReceived += w->callsReceived;
    f.expected += w->expected;
    for (std::size_t i = 0; i < LATENCY_BINS; ++i) {
      hist[i] += w->latency()[i];
      callHist[i] += w->callLatency()[i];
    }
    if (error.empty()) error = w->error;
  }
  f.states = summarise(hist);
  f.calls = summarise(callHist);
  f.lost = shared.lost.load();
  if (error.empty() && f.lost > 0) error = std::to_string(f.lost) + " connections closed during the run";
  setError(f.error, error);
  writeAll(out, &f, sizeof f);
  // The server's objects are the parent's copy: nothing of them is torn down here.
  _exit(0);
}

// The server ---------------------------------------------------------------------------------------------

/// One size: the server on this thread, the clients in a child process.
Row runSize(int clients, double seconds, const RunOptions& options) {
  Row row;
  row.clients = clients;
  row.holdMs = 1000.0 * options.holdSeconds;
  // The clients take the cores this process may use, less the server's.
  cpu_set_t pool;
  CPU_ZERO(&pool);
  if (options.serverCore >= 0) {
    sched_getaffinity(0, sizeof pool, &pool);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(options.serverCore, &one);
    if (!CPU_ISSET(options.serverCore, &pool) || sched_setaffinity(0, sizeof one, &one) != 0) {
      setError(row.error, "cannot run on core " + std::to_string(options.serverCore));
      return row;
    }
  } else {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    for (int cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &pool);
  }
  row.rooms = (clients + ROOM_SIZE - 1) / ROOM_SIZE;
  const int maxPerServer = static_cast<int>(ff::EnetRoomHost::MAX_CLIENTS);
  row.servers = (clients + maxPerServer - 1) / maxPerServer;

  row.rssBeforeMb = residentMegabytes();
  std::vector<std::unique_ptr<ff::EnetRoomHost>> servers;
  std::vector<std::uint16_t> ports;
  std::vector<pollfd> fds;
  for (int s = 0; s < row.servers; ++s) {
    ff::EnetRoomHostConfig config;
    config.bindHost = "127.0.0.1";
    // Every simulated client comes from this machine's one address.
    config.maxClientsPerAddress = 0;
    config.streamHoldSeconds = options.holdSeconds;
    // Relaying at once is the server as it was before it batched: a tick for whatever traffic woke it.
    config.minTickSeconds = options.holdSeconds > 0.0 ? ff::MIN_TICK_GAP_SECONDS : 0.0;
    // Rooms are dealt out in turn, so a server's share is within a room of the even split.
    config.maxClients = std::min<std::size_t>(ff::EnetRoomHost::MAX_CLIENTS,
                                              static_cast<std::size_t>(clients / row.servers + ROOM_SIZE));
    std::string error;
    auto server = ff::EnetRoomHost::open(config, error);
    if (!server) {
      setError(row.error, "server did not open: " + error);
      return row;
    }
    const int fd = socketOnPort(server->port());
    if (fd < 0) {
      setError(row.error, "the server's socket was not found");
      return row;
    }
    ports.push_back(server->port());
    fds.push_back({fd, POLLIN, 0});
    servers.push_back(std::move(server));
  }

  cpu_set_t serverCpus;
  CPU_ZERO(&serverCpus);
  sched_getaffinity(0, sizeof serverCpus, &serverCpus);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    setError(row.error, "no pipe");
    return row;
  }
  const pid_t child = fork();
  if (child < 0) {
    setError(row.error, "fork failed");
    return row;
  }
  if (child == 0) {
    close(pipeFds[0]);
    for (const pollfd& p : fds) close(p.fd);
    runClients(clients, ports, seconds, pool, serverCpus, ClientTiming{options.holdSeconds > 0.0, options.frameHz},
               pipeFds[1]);
  }
  close(pipeFds[1]);
  fds.push_back({pipeFds[0], POLLIN, 0});

  std::vector<char> report;
  double cpuStart = 0.0, cpuEnd = 0.0, wallStart = 0.0, wallEnd = 0.0;
  std::vector<double> lastService(servers.size(), 0.0);
  const std::size_t reportSize = 2 + sizeof(ClientFigures);
  bool pipeOpen = true;
  double rss = 0.0;
  auto totals = [&] {
    ff::EnetRoomHostStats sum;
    ff::RoomHostCounters held;
    for (const auto& server : servers) {
      sum.datagramsSent += server->stats().datagramsSent;
      held.streamsHeld += server->host().counters().streamsHeld;
      held.streamBatches += server->host().counters().streamBatches;
      held.batchesAtHoldTime += server->host().counters().batchesAtHoldTime;
    }
    return std::pair{sum, held};
  };
  std::pair<ff::EnetRoomHostStats, ff::RoomHostCounters> atStart, atEnd;
  while (pipeOpen) {
    // Waits no longer than the next room's held streams may wait, nor than the service gap.
    double wait = MAX_SERVICE_GAP_SECONDS / 2.0;
    for (const auto& server : servers) wait = std::min(wait, server->secondsToNextFlush());
    timespec ts{0, static_cast<long>(wait * 1e9)};
    ppoll(fds.data(), fds.size(), &ts, nullptr);
    const double now = monotonicSeconds();
    for (std::size_t s = 0; s < servers.size(); ++s)
      if ((fds[s].revents & POLLIN) || now - lastService[s] >= MAX_SERVICE_GAP_SECONDS ||
          servers[s]->secondsToNextFlush() <= 0.0) {
        servers[s]->service(0);
        lastService[s] = now;
      }
    if (fds.back().revents & (POLLIN | POLLHUP)) {
      char buffer[512];
      const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n <= 0) pipeOpen = false;
      for (ssize_t i = 0; i < n; ++i) {
        report.push_back(buffer[i]);
        if (report.size() == 1) {
          cpuStart = threadCpuSeconds();
          wallStart = monotonicSeconds();
          atStart = totals();
        } else if (report.size() == 2) {
          cpuEnd = threadCpuSeconds();
          wallEnd = monotonicSeconds();
          atEnd = totals();
          rss = residentMegabytes();
        }
      }
    }
  }
  // The clients have gone; their disconnects are the servers' to notice, not this run's.
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeFds[0]);

  if (report.size() != reportSize) {
    setError(row.error, "the client process ended without its figures");
    return row;
  }
  ClientFigures f;
  std::memcpy(&f, report.data() + 2, sizeof f);
  const double window = std::max(1e-9, f.windowSeconds);
  std::memcpy(row.error, f.error, sizeof row.error);
  // Without every client in its room there was no measured window.
  row.ran = f.inRoom == clients;
  row.clientThreads = f.threads;
  row.inPerSecond = static_cast<double>(f.streamsSent + f.callsSent) / window;
  row.outPerSecond = static_cast<double>(f.streamsReceived + f.callsReceived) / window;
  row.delivered =
      f.expected > 0 ? static_cast<double>(f.streamsReceived + f.callsReceived) / static_cast<double>(f.expected) : 0.0;
  const double wall = std::max(1e-9, wallEnd - wallStart);
  row.datagramsOutPerSecond = static_cast<double>(atEnd.first.datagramsSent - atStart.first.datagramsSent) / wall;
  const auto batches = atEnd.second.streamBatches - atStart.second.streamBatches;
  row.streamsPerBatch =
      batches > 0 ? static_cast<double>(atEnd.second.streamsHeld - atStart.second.streamsHeld) / batches : 0.0;
  row.atHoldTime =
      batches > 0 ? static_cast<double>(atEnd.second.batchesAtHoldTime - atStart.second.batchesAtHoldTime) / batches
                  : 0.0;
  row.coreShare = (cpuEnd - cpuStart) / wall;
  row.cpuMicrosPerClient = row.coreShare * 1e6 / clients;
  row.p50Ms = f.states.p50Ms;
  row.p99Ms = f.states.p99Ms;
  row.maxMs = f.states.maxMs;
  row.callP50Ms = f.calls.p50Ms;
  row.callP99Ms = f.calls.p99Ms;
  row.rssMb = rss;
  return row;
}

/// Runs one size in a fresh process (this program again, told to run one size and write its row to a
/// pipe), so that the memory it reports is its own from a clean start, not pages shared with a parent.
Row runSizeApart(const char* program, int clients, double seconds, const RunOptions& options) {
  Row row;
  row.clients = clients;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    setError(row.error, "no pipe");
    return row;
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    setError(row.error, "fork failed");
    return row;
  }
  if (child == 0) {
    close(pipeFds[0]);
    const std::string n = std::to_string(clients), s = std::to_string(seconds), fd = std::to_string(pipeFds[1]);
    const std::string hold = std::to_string(1000.0 * options.holdSeconds), core = std::to_string(options.serverCore);
    const std::string frames = std::to_string(options.frameHz);
    execl(program, program, RUN_ONE_OPTION, n.c_str(), "--seconds", s.c_str(), fd.c_str(), hold.c_str(), core.c_str(),
          frames.c_str(), nullptr);
    _exit(127);
  }
  close(pipeFds[1]);
  Row received;
  auto* into = reinterpret_cast<char*>(&received);
  std::size_t got = 0;
  while (got < sizeof received) {
    const ssize_t n = read(pipeFds[0], into + got, sizeof received - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != sizeof received) {
    setError(row.error, "the server process ended without its figures");
    return row;
  }
  return received;
}

// The rooms alone -------------------------------------------------------------------------------------

/// The same clients and traffic handed straight to a RoomHost, with no sockets and a Send that only
/// counts: the server's own share of the cost (checks, codec, rooms), for comparing changes to it on a
/// busy machine where the socket figures vary. CPU microseconds per delivery.
double relayOnlyMicros(int clients, double gameSeconds) {
  std::int64_t deliveries = 0;
  std::uint64_t sink = 0;
  ff::RoomHost host({}, [&](ff::RoomHost::ClientId, std::span<const std::uint8_t> bytes, bool, ff::RoomHost::ClientId) {
    ++deliveries;
    sink += bytes.size();
  });
  auto bytesOf = [](const ff::RoomRequest& r) {
    std::string error;
    return ff::encodeRequest(r, error).value_or(std::vector<std::uint8_t>{});
  };
  double now = 0.0;
  std::vector<ff::RoomHost::ClientId> ids;
  for (int i = 0; i < clients; ++i) {
    const ff::RoomHost::ClientId id = host.addClient(now);
    ids.push_back(id);
    host.handlePacket(id, bytesOf(ff::request::Connect{GAME_VERSION}), now);
    const std::string nick = "load-" + std::to_string(i);
    if (i % ROOM_SIZE == 0)
      host.handlePacket(id, bytesOf(ff::request::CreateRoom{{ROOM_SIZE, true, true, true}, nick, {}}), now);
    else
      host.handlePacket(id, bytesOf(ff::request::JoinRandom{nick, {}}), now);
  }
  struct Packets {
    std::vector<std::uint8_t> torso, arm, attack, health;
  };
  std::vector<Packets> packets;
  for (ff::RoomHost::ClientId id : ids) {
    const std::int32_t view = host.rooms().actorOf(id) * ff::VIEW_IDS_PER_ACTOR + 1;
    host.handlePacket(id, bytesOf(ff::request::Spawn{FIGHTER_PATH, {0.0f, 0.0f}, {}, view, STREAMED_VIEWS}), now);
    packets.push_back(
        {bytesOf(ff::request::Stream{view, {1.5f, -0.35f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 3.0f, 4.0f, 0.0f}}),
         bytesOf(ff::request::Stream{view + 1, {0.25f}}),
         bytesOf(ff::request::Call{view, "RPC_OnAttack", {eng::Vec2{1.0f, 0.0f}}}),
         bytesOf(ff::request::Call{view, "RPC_SetHealth", {std::int32_t{100}}})});
  }
  deliveries = 0;
  const int rounds = static_cast<int>(gameSeconds * SEND_RATE);
  const int roundsPerCall = static_cast<int>(SEND_RATE / CALLS_PER_SECOND);
  const double start = threadCpuSeconds();
  for (int r = 0; r < rounds; ++r) {
    now += 1.0 / SEND_RATE;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      host.handlePacket(ids[i], packets[i].torso, now);
      host.handlePacket(ids[i], packets[i].arm, now);
      if ((r + static_cast<int>(i)) % roundsPerCall == 0)
        host.handlePacket(ids[i], (r / roundsPerCall) % 2 ? packets[i].health : packets[i].attack, now);
    }
  }
  const double cpu = threadCpuSeconds() - start;
  if (sink == 0 || deliveries == 0) return 0.0;
  return cpu * 1e6 / static_cast<double>(deliveries);
}

/// Milliseconds for the table; the histogram's last bin is open-ended, so a value there is a lower bound.
std::string latencyText(double ms) {
  const double top = static_cast<double>(LATENCY_BINS * LATENCY_BIN_US) / 1000.0;
  char text[32];
  std::snprintf(text, sizeof text, ms >= top ? ">%.0f" : "%.2f", ms >= top ? top - 0.01 : ms);
  return text;
}

bool readInt(const std::string& text, int lo, int hi, int& out) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

/// A whole argument that is a finite number within lo..hi.
bool readNumber(const std::string& text, double lo, double hi, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != 0 || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool readSeconds(const std::string& text, double& out) { return readNumber(text, 0.5, MAX_SECONDS, out); }

/// 0 (no frames) or a frame rate within bounds.
bool readFrameHz(const std::string& text, double& out) {
  double v = 0.0;
  if (!readNumber(text, 0.0, MAX_FRAME_HZ, v) || (v != 0.0 && v < MIN_FRAME_HZ)) return false;
  out = v;
  return true;
}

bool readHoldMs(const std::string& text, double& out) { return readNumber(text, 0.0, MAX_HOLD_MS, out); }

int usage(const std::string& problem) {
  std::fprintf(stderr,
               "room_load: %s\nusage: room_load [clients...] [--seconds S] [--hold-ms H] [--server-core N] "
               "[--frame-hz F]\n"
               "         (clients 2 to %d, S 0.5 to %.0f, H 0 to %.0f, F 0 or %.0f to %.0f)\n"
               "       room_load --rooms-alone [clients]\n",
               problem.c_str(), MAX_CLIENTS_ARG, MAX_SECONDS, MAX_HOLD_MS, MIN_FRAME_HZ, MAX_FRAME_HZ);
  return 2;
}

void printRow(const Row& r) {
  if (!r.ran) {
    std::printf("%8d %5.1f  not measured: %s\n", r.clients, r.holdMs, r.error[0] ? r.error : "no figures");
    return;
  }
  std::printf(
      "%8d %5.1f %6d %4d %10.0f %10.0f %10.0f %6.2f %6.1f %7.2f %12.2f %6.1f %8s %8s %8s %8s %8s %8.1f %8.1f %6d  "
      "%s%s%s\n",
      r.clients, r.holdMs, r.rooms, r.servers, r.inPerSecond, r.outPerSecond, r.datagramsOutPerSecond,
      r.streamsPerBatch, 100.0 * r.atHoldTime, 100.0 * r.delivered, r.cpuMicrosPerClient, 100.0 * r.coreShare,
      latencyText(r.p50Ms).c_str(), latencyText(r.p99Ms).c_str(), latencyText(r.maxMs).c_str(),
      latencyText(r.callP50Ms).c_str(), latencyText(r.callP99Ms).c_str(), r.rssMb, r.rssMb - r.rssBeforeMb,
      r.clientThreads, r.targetsHold() ? "hold" : "NOT held", r.error[0] ? ": " : "", r.error);
}

double ratio(double a, double b) { return b > 0.0 ? a / b : 0.0; }

}  // namespace

int main(int argc, char** argv) {
  eng::log::setConsoleLevel(eng::log::Level::Error);
  if (argc == 9 && std::string(argv[1]) == RUN_ONE_OPTION) {
    int clients = 0, fd = -1;
    double seconds = 0.0, holdMs = 0.0;
    RunOptions options;
    if (!readInt(argv[2], 2, MAX_CLIENTS_ARG, clients) || !readSeconds(argv[4], seconds) ||
        !readInt(argv[5], 3, 1 << 20, fd) || !readHoldMs(argv[6], holdMs) ||
        !readInt(argv[7], -1, CPU_SETSIZE - 1, options.serverCore) || !readFrameHz(argv[8], options.frameHz))
      return usage("bad arguments for one run");
    options.holdSeconds = holdMs / 1000.0;
    if (!ff::enet_link::ensureStarted()) return usage("ENet did not start");
    Row r = runSize(clients, seconds, options);
    writeAll(fd, &r, sizeof r);
    return 0;
  }
  if (argc >= 2 && std::string(argv[1]) == RELAY_ONLY_OPTION) {
    int clients = TARGET_CLIENTS;
    if (argc >= 3 && !readInt(argv[2], 2, MAX_CLIENTS_ARG, clients)) return usage("bad client count");
    double best = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double us = relayOnlyMicros(clients, 10.0);
      best = i == 0 ? us : std::min(best, us);
    }
    std::printf("rooms alone, %d clients: %.3f us of server CPU per delivery (fastest of 3 runs of 10 game s)\n",
                clients, best);
    return 0;
  }
  std::vector<int> sizes;
  double seconds = DEFAULT_SECONDS;
  // Without --hold-ms each size runs twice, each stream relayed at once and then held, for the ratios.
  std::vector<double> holds = {0.0, ff::STREAM_HOLD_SECONDS};
  RunOptions options;
  cpu_set_t mine;
  CPU_ZERO(&mine);
  sched_getaffinity(0, sizeof mine, &mine);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds") {
      if (i + 1 >= argc || !readSeconds(argv[++i], seconds))
        return usage("--seconds needs a number of seconds from 0.5 to " + std::to_string(int(MAX_SECONDS)));
      continue;
    }
    if (arg == "--hold-ms") {
      double ms = 0.0;
      if (i + 1 >= argc || !readHoldMs(argv[++i], ms))
        return usage("--hold-ms needs milliseconds from 0 to " + std::to_string(int(MAX_HOLD_MS)));
      holds = {ms / 1000.0};
      continue;
    }
    if (arg == "--frame-hz") {
      if (i + 1 >= argc || !readFrameHz(argv[++i], options.frameHz))
        return usage("--frame-hz needs 0 or frames per second from " + std::to_string(int(MIN_FRAME_HZ)) + " to " +
                     std::to_string(int(MAX_FRAME_HZ)));
      continue;
    }
    if (arg == "--server-core") {
      if (i + 1 >= argc || !readInt(argv[++i], 0, CPU_SETSIZE - 1, options.serverCore) ||
          !CPU_ISSET(options.serverCore, &mine) || CPU_COUNT(&mine) < 2)
        return usage("--server-core needs one of the cores this runs on, with another left for the clients");
      continue;
    }
    int n = 0;
    if (!readInt(arg, 2, MAX_CLIENTS_ARG, n)) return usage("\"" + arg.substr(0, 32) + "\" is not a client count");
    sizes.push_back(n);
  }
  if (sizes.empty()) sizes = {500, TARGET_CLIENTS, GOAL_CLIENTS};

  if (options.serverCore >= 0)
    std::printf("server on core %d, clients on the %d other cores it was started on\n", options.serverCore,
                CPU_COUNT(&mine) - 1);
  else if (CPU_COUNT(&mine) != 1)
    std::printf(
        "note: the server is not pinned to one core (run under taskset -c N, or --server-core N); it shares "
        "%d\n",
        CPU_COUNT(&mine));
  std::printf(
      "rooms of %d, %.0f states/s on each of %d views and %.0f calls/s per client; %.0f s warm-up, %.1f s "
      "measured\n",
      ROOM_SIZE, SEND_RATE, STREAMED_VIEWS, CALLS_PER_SECOND, WARMUP_SECONDS, seconds);
  if (options.frameHz > 0.0)
    std::printf("clients send and read on frames of their own at %.0f Hz, as the game does\n", options.frameHz);
  std::printf("%8s %5s %6s %4s %10s %10s %10s %6s %6s %7s %12s %6s %8s %8s %8s %8s %8s %8s %8s %6s  %s\n", "clients",
              "hold", "rooms", "srv", "in msg/s", "out msg/s", "dgram/s", "st/bat", "late%", "deliv%", "cpu us/cl/s",
              "core%", "p50 ms", "p99 ms", "max ms", "call p50", "call p99", "RSS MB", "+server", "c.thr", "targets");
  std::vector<Row> rows;
  for (int n : sizes) {
    std::vector<Row> runs;
    for (double hold : holds) {
      options.holdSeconds = hold;
      Row r = runSizeApart("/proc/self/exe", n, seconds, options);
      rows.push_back(r);
      runs.push_back(r);
      printRow(r);
      std::fflush(stdout);
    }
    if (runs.size() == 2 && runs[0].ran && runs[1].ran)
      std::printf("%8d held/at once: datagrams out x%.2f, out msg/s x%.2f, cpu x%.2f, p99 x%.2f\n", n,
                  ratio(runs[1].datagramsOutPerSecond, runs[0].datagramsOutPerSecond),
                  ratio(runs[1].outPerSecond, runs[0].outPerSecond),
                  ratio(runs[1].cpuMicrosPerClient, runs[0].cpuMicrosPerClient), ratio(runs[1].p99Ms, runs[0].p99Ms));
  }
  auto verdict = [&](int clients) -> const char* {
    for (const Row& r : rows)
      if (r.clients >= clients && r.targetsHold()) return "met";
    for (const Row& r : rows)
      if (r.clients >= clients) return "NOT met";
    return "not run";
  };
  std::printf("target: %d clients on one core, p99 relay under %.0f ms, %.0f%% delivered: %s\n", TARGET_CLIENTS,
              TARGET_P99_MS, 100.0 * TARGET_DELIVERED, verdict(TARGET_CLIENTS));
  std::printf("goal:   %d clients on one core, the same bounds: %s\n", GOAL_CLIENTS, verdict(GOAL_CLIENTS));
  return 0;
}
