#pragma once
// What a network server puts between its sockets and the rooms: every raw packet a client sends is
// checked (size, rate, then the codec) before the rooms see it, and every delivery is turned into bytes
// for its connection. A client that keeps sending what does not decode, or sends faster than its budget,
// is cut off. No sockets here, so a fuzz target and tests drive it with bytes and a clock of their own.
//
// Given a hold time, it holds each room's relayed streams and sends them together, so that each member
// gets the states of several senders in one datagram instead of one datagram a sender: the kernel's
// cost of a send is most of a busy server's time. They go in packs of states (room_codec.h), one network
// packet for a batch rather than one a state. A room's held streams leave once every participant
// streaming in it has sent a state since its last batch, at the latest the hold time after the first of
// them, or at once when they reach MAX_HELD_STREAM_BYTES. The calls relayed to a member wait for its
// room's next batch (at most CALL_HOLD_SECONDS) and leave with it, so that a busy room sends each member
// one datagram a send interval rather than one more a call. Every other reliable message goes at once,
// after the calls held for its receiver, so that each member gets its reliable messages in the order
// they were made; a request that changes what a room holds (a destroy, a leave, a level) first sends
// that room's held streams and calls, so that no state arrives after the message that ends its view.
//
// What waits in the transport for each client is counted here, as the transport reports it, by whose
// request put it there: the receiver's own (answers to it, the replay of a room it joins), another
// participant's relayed messages, or states. States beyond half the limit of what may wait are dropped.
// A reliable message that would take a receiver past the limit cuts off the sender whose messages fill
// the most of it, when they fill more than a share of FLOOD_SHARE of the limit and the receiver has
// been taking them: a slow receiver keeps its place against another's flood. A receiver that takes
// nothing, or whose backlog is its own or the whole room's, is the one cut off. Every transport over
// one host shares the rule: it only reports the bytes it queues and releases.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/room_server.h"

namespace ff {

/// How long a room's streams may wait for the rest of the room: about one state's travel on a good
/// connection, well under the send interval, so that holding adds less than the jitter players see.
inline constexpr double STREAM_HOLD_SECONDS = 0.003;
/// Longest hold time taken; a longer one is cut to this (a held state older than this is a late one).
inline constexpr double MAX_STREAM_HOLD_SECONDS = 0.02;
/// Bytes of encoded streams one room holds at most before they leave at once: a few datagrams to each
/// member, beyond which waiting saves little and holds memory.
inline constexpr std::size_t MAX_HELD_STREAM_BYTES = 4096;
/// A participant counts as streaming, and its room's batch waits for its state, while its last state
/// is this recent: five send intervals at the game's rate, so one that stops streaming (or falls
/// behind) holds its room to the hold time only briefly.
inline constexpr double STREAMER_MEMORY_SECONDS = 0.25;
/// How long a call relayed to a member may wait for its room's next batch: one send interval at the
/// game's rate, so that in a streaming room every call finds one. A call is a hit or a change of hands
/// whose effect the others see in the states of the same interval, so it waits no longer than they do.
inline constexpr double CALL_HOLD_SECONDS = 0.05;
/// Bytes of calls held for one member at most before they leave at once.
inline constexpr std::size_t MAX_HELD_CALL_BYTES = 4096;
/// Part of the most bytes that may wait for a receiver that one other participant's messages may fill
/// before that participant counts as flooding it. A game's reliable messages come to a few hundred
/// bytes a second and a receiver's backlog is shared by everyone in its room, so an honest sender fills
/// a quarter of it only for a receiver that has taken less than it sends for many minutes.
inline constexpr double FLOOD_SHARE = 0.25;

/// How much one client may ask of the server.
struct RoomHostLimits {
  /// Messages per second a client may send on average: real games of eight, played by the bot, sent 55
  /// a second on average and at most 122 in any second (joins and deaths included); this is twice that.
  double messagesPerSecond = 250.0;
  /// Messages a client may send at once above that rate (a join brings a burst of spawns and calls).
  double burst = 500.0;
  /// Packets that fail their checks before the client is cut off.
  int badPacketLimit = 32;
  /// Seconds a new connection may take to send its connect message before it is cut off: a game sends it
  /// at once, so only one that holds a place without using it waits longer.
  double connectSeconds = 5.0;
  /// Spawns a client may make per second on average, and at once above that: each spawn is built on
  /// every other game in the room, so churn costs them all a frame. A game spawns a fighter a life and a
  /// few objects a level, so a reload or a quick death stays well within the burst.
  double spawnsPerSecond = 2.0;
  double spawnBurst = 16.0;
  /// Bytes per second a client may send on average. A game's messages (as above, each well under a
  /// hundred bytes) come to a few kilobytes a second; what one sends is relayed to every other member, so
  /// this bounds what one participant makes the server queue for each of the others, however it spends
  /// its messages.
  double bytesPerSecond = 48.0 * 1024;
  /// Bytes a client may send at once above that rate (a join's spawns and properties, a burst of calls).
  double byteBurst = 128.0 * 1024;
  /// Bytes per second of requests that every other member of the room gets reliably (calls, spawns,
  /// destroys, levels, nicknames and properties), and at once above that. The game sends a few hundred
  /// bytes of them a second and a few kilobytes as it joins; a reliable message cannot be dropped on the
  /// way, so these bound what one member can pile up for a slow receiver: the flooder is cut off, long
  /// before its receivers' backlog would cut them.
  double relayedBytesPerSecond = 8.0 * 1024;
  double relayedBurst = 32.0 * 1024;
  /// Bytes that may wait in the transport for one client (as it reports them) before someone is cut
  /// off for them; past half of it, the states meant for the client are dropped.
  std::size_t maxPendingBytes = 1024 * 1024;
};

/// What the host refused, over all clients.
struct RoomHostCounters {
  /// Packets longer than a message may be, or that did not decode.
  std::int64_t badPackets = 0;
  /// Clients cut off for bad packets.
  std::int64_t cutForBadPackets = 0;
  /// Clients cut off for sending above their rate, in messages or in bytes (the latter also counted apart).
  std::int64_t cutForRate = 0;
  /// Clients cut off for sending no connect message in time (RoomHostLimits::connectSeconds).
  std::int64_t cutForSilence = 0;
  /// Spawns refused for coming faster than the client's spawn budget (the client goes on).
  std::int64_t spawnsOverBudget = 0;
  std::int64_t cutForBytes = 0;
  /// Clients cut off for sending the others more reliable messages than their budget (also cutForRate).
  std::int64_t cutForRelayed = 0;
  /// Receivers cut off for more waiting for them than maxPendingBytes, of their own or of the whole room.
  std::int64_t cutForBacklog = 0;
  /// Senders cut off for filling a receiver's backlog past its limit with their messages.
  std::int64_t cutForFlooding = 0;
  /// States not sent to a client because over half its backlog was waiting.
  std::int64_t statesShed = 0;
  /// Packets longer than a message may be (also counted as bad packets).
  std::int64_t oversized = 0;
  /// Deliveries the codec refused to encode (a fault of the server, never of a client).
  std::int64_t unsendable = 0;
  /// Streams held to leave with their room's others, and the batches they left in.
  std::int64_t streamsHeld = 0;
  std::int64_t streamBatches = 0;
  /// Batches that left because their hold time ran out, or because they reached MAX_HELD_STREAM_BYTES,
  /// rather than with every streaming participant's state.
  std::int64_t batchesAtHoldTime = 0;
  std::int64_t batchesFull = 0;
  /// Call deliveries held for their room's batch, and those of them that left because their hold time
  /// ran out before a batch or another message to their member came.
  std::int64_t callsHeld = 0;
  std::int64_t callsAtHoldTime = 0;
};

class RoomHost {
 public:
  using ClientId = RoomServer::ClientId;
  /// Hands one encoded delivery to connection `to`; `unreliable` for the streams. `charge` says whose the
  /// bytes are, for the transport to hand back to queued() and released(): a transport that holds them
  /// reports both, one that sends at once neither.
  using Send = std::function<void(ClientId to, std::span<const std::uint8_t> bytes, bool unreliable, ClientId charge)>;

  enum class Verdict : std::uint8_t {
    Handled,  ///< decoded and given to the rooms
    Dropped,  ///< refused; the client may go on
    CutOff,   ///< refused, and the client is out of the rooms: close its connection
  };

  /// `streamHoldSeconds`: how long a room's streams may be held to leave together (0..
  /// MAX_STREAM_HOLD_SECONDS); 0 sends each at once.
  /// `calls`: the remote calls its rooms relay (kept alive by the caller).
  RoomHost(RoomHostLimits limits, Send send, double streamHoldSeconds = 0.0, CallTable calls = GAME_CALL_TABLE);

  /// A new connection at time `now` (seconds, any monotonic origin), with a full budget.
  ClientId addClient(double now);
  /// The connection is gone: the client is forgotten; when it was lost (Dropped), its place in a match is
  /// held for a rejoin (RoomServer::removeClient). A client cut off left at its cut.
  void removeClient(ClientId client, Departure how = Departure::Left);
  /// One raw packet of `client` at time `now`. A client already cut off gets Dropped without counting.
  Verdict handlePacket(ClientId client, std::span<const std::uint8_t> bytes, double now);
  /// A packet the transport itself found unfit to be a message (a text frame where only binary ones
  /// carry messages): counted as a bad packet, toward the same cut-off as one that did not decode.
  Verdict refusePacket(ClientId client, const std::string& why);
  /// Takes a client out of the rooms for a reason of the transport's own (it cannot keep up); its
  /// packets are dropped from now on. Not to be called from inside a Send.
  void cutOff(ClientId client);

  /// Cuts off the clients that have sent no connect message by `now`, the connect time after they
  /// came, and returns them for the transport to close.
  std::vector<ClientId> cutSilent(double now);

  /// The transport holds `bytes` for `to` (of a Send with `charge`), or has let them go.
  void queued(ClientId to, ClientId charge, std::size_t bytes);
  void released(ClientId to, ClientId charge, std::size_t bytes);
  /// The clients cut off for what waited for them (receivers and flooders) since the last call, for the
  /// transport to close. A transport asks after each call into the host.
  std::vector<ClientId> takeCutOff() { return std::exchange(cutOff_, {}); }
  /// Bytes waiting for `client` as the transport reported them; 0 for one unknown.
  std::size_t pendingBytes(ClientId client) const;

  /// Moves the rooms' clock to `now` (held places run out by it), then sends the held streams of the
  /// rooms that are due: complete (every streaming participant has sent a
  /// state), or held for the hold time by `now`, with their members' held calls; then the calls held
  /// for CALL_HOLD_SECONDS by `now`. A server calls it after each round of what arrived.
  void flushStreams(double now);
  /// When the next room's held streams or a member's held calls are due at the latest, on
  /// handlePacket's clock; infinity when nothing is held. A server waits for traffic no longer than that.
  double nextStreamFlush() const;

  const RoomServer& rooms() const { return rooms_; }
  RoomServer& rooms() { return rooms_; }
  const RoomHostCounters& counters() const { return counters_; }
  /// The limits in force (defaults for the unusable ones given).
  const RoomHostLimits& limits() const { return limits_; }
  /// Connections known, cut-off ones included until removed.
  std::size_t clientCount() const { return clients_.size(); }

 private:
  struct Client {
    double tokens = 0.0;
    double byteTokens = 0.0;
    double relayTokens = 0.0;
    double lastRefill = 0.0;
    int badPackets = 0;
    bool cutOff = false;
    /// Has sent its connect message.
    bool greeted = false;
    double spawnTokens = 0.0;
    double lastSpawnRefill = 0.0;
    /// Bytes waiting for it in the transport, and of them, by charge (the sender, itself or STATES).
    std::size_t pending = 0;
    std::vector<std::pair<ClientId, std::size_t>> shares;
    /// Has let go of reliable bytes since its backlog last passed half the limit.
    bool draining = true;
    /// To be cut off once the rooms are done sending.
    bool doomed = false;
  };
  /// The charge of states: nobody's, as a pack holds several senders' and they may be dropped.
  static constexpr ClientId STATES = 0;

  /// Takes one spawn from the client's budget at `now`; false when none is left.
  bool takeSpawn(Client& client, double now);

  /// One participant's streaming, as its room's batch sees it.
  struct Streamer {
    ClientId client = 0;
    double lastAt = 0.0;
    /// Has a state in the batch being held.
    bool sent = false;
  };
  struct HeldStream {
    ClientId from = 0;
    std::vector<std::uint8_t> bytes;
  };
  /// A room's streams on hold.
  struct Batch {
    std::vector<HeldStream> held;
    std::size_t bytes = 0;
    double due = 0.0;
    std::vector<Streamer> streamers;
    bool complete = false;
  };

  /// Calls on their way to one member, oldest first, each with its charge.
  struct HeldCalls {
    std::vector<std::pair<ClientId, std::vector<std::uint8_t>>> calls;
    std::size_t bytes = 0;
    double due = 0.0;
  };

  void cut(ClientId id, Client& client);
  Verdict handleOne(ClientId id, std::span<const std::uint8_t> bytes, double now);
  /// Hands bytes to the transport unless what waits for `to` forbids it (see above).
  void transmit(ClientId to, std::span<const std::uint8_t> bytes, bool unreliable, ClientId charge);
  /// Whether a reliable message of `bytes` for `to` may be queued, dooming whoever the limit says.
  bool admit(ClientId to, Client& receiver, ClientId charge, std::size_t bytes);
  /// What counts against `to`'s limit: its own bytes and those of senders still in the rooms.
  std::size_t counted(ClientId to, const Client& receiver) const;
  /// The sender that floods `to`, counting `bytes` more of `charge`; 0 for none.
  ClientId flooderOf(ClientId to, const Client& receiver, ClientId charge, std::size_t bytes) const;
  bool live(ClientId id) const;
  void doom(ClientId id, Client& client, std::int64_t& counter, const std::string& why);
  /// Cuts off the doomed clients, and those their leaving dooms in turn.
  void settle();
  /// Who the deliveries made now are charged to, when they go to another than this client.
  ClientId chargeFor(ClientId to) const { return charge_ == 0 ? to : charge_; }
  Verdict badPacket(ClientId id, Client& client, const std::string& error);
  /// Cuts a client off for spending beyond one of its byte budgets, counted in `counter` and cutForRate.
  Verdict cutOverBudget(ClientId id, Client& client, std::int64_t& counter, const std::string& what);
  void hold(std::uint32_t room, ClientId from, const delivery::Stream& message);
  /// One delivery the rooms made, encoded: a call is held for its member's room batch, anything else
  /// goes now, after what is held for `to`.
  void deliver(ClientId to, const std::vector<std::uint8_t>& bytes, bool call, bool unreliable);
  void holdCall(ClientId to, const std::vector<std::uint8_t>& bytes, ClientId charge);
  /// Sends the calls held for `to` now (nothing when none are).
  void sendCalls(ClientId to);
  /// flushStreams' sending, before the cuts it makes are carried out.
  void sendDue(double now);
  /// Sends what `room` holds to its members now, each member's held calls first (nothing when it holds
  /// nothing).
  void sendBatch(std::uint32_t room);
  /// Forgets `room`'s batch once the room is gone.
  void forgetIfGone(std::uint32_t room);

  RoomHostLimits limits_;
  Send send_;
  RoomServer rooms_;
  std::unordered_map<ClientId, Client> clients_;
  /// When each client's connect message is due, in order of arrival (the deadline is the same for all).
  std::deque<std::pair<double, ClientId>> connectDue_;
  RoomHostCounters counters_;
  /// The client whose request (or leaving) is being handled: what it makes for the others is its.
  ClientId charge_ = 0;
  std::vector<ClientId> doomed_;
  std::vector<ClientId> cutOff_;

  double holdSeconds_ = 0.0;
  /// The time of the packet being handled, for the streams it makes the rooms hold.
  double now_ = 0.0;
  std::unordered_map<std::uint32_t, Batch> batches_;
  /// Rooms whose batch became complete since the last flush.
  std::vector<std::uint32_t> complete_;
  /// When each batch is due, in order of its first held stream (the hold time is the same for all); an
  /// entry whose batch has left since is skipped.
  std::deque<std::pair<double, std::uint32_t>> due_;
  std::unordered_map<ClientId, HeldCalls> calls_;
  /// The pack being filled for one member, kept to reuse its bytes.
  std::vector<std::uint8_t> pack_;
  /// When each member's held calls are due, oldest first; an entry whose calls have left since is skipped.
  std::deque<std::pair<double, ClientId>> callsDue_;
};

}  // namespace ff
