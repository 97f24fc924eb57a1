// A dropped participant's place in the rooms' logic: held with its objects for the rejoin seconds while
// the room host drives them, ended at once by a leave, taken back by a connect with its token (which the
// host then hands over), and never by a token that is wrong, replayed while its owner is connected,
// spent, of an ended room or of another server.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "net/room_server.h"

namespace fftest {
namespace {

using ff::RoomServer;

// Drives a room server directly, with no transport: requests go in through handle(), the clock
// moves with tick() and clients go with removeClient(). What the server delivers is appended to
// `got` under the receiving client's id, and the assertions count or read those records. host()
// has to run before joiner(), since a joiner needs a room to enter and a place is held only once
// the level is loaded. Clients enter in declaration order, so where a test has a host, b and c
// they are actors 1, 2 and 3, with objects at views 1001, 2001 and 3001.
class NetRejoin : public ::testing::Test {
 protected:
  NetRejoin() : server(recorder(got)) { server.setRejoinSeconds(10.0); }

  // Static and given its map, so that a test can run a second server with a record of its own. The
  // callback keeps a reference to the map, which therefore has to outlive the server.
  static RoomServer::Deliver recorder(std::map<RoomServer::ClientId, std::vector<ff::RoomDelivery>>& into) {
    return [&into](RoomServer::ClientId to, const ff::RoomDelivery& d) { into[to].push_back(d); };
  }
  /// A connected client with `token`; returns its id.
  RoomServer::ClientId connect(const std::string& token = {}) {
    // An empty token asks for a fresh start. A rejoin also comes in under a new client id, so
    // tests must use the returned id from then on, while the actor number stays the old one.
    const RoomServer::ClientId id = server.addClient();
    server.handle(id, ff::request::Connect{"1", token});
    return id;
  }
  /// The first of a match: creates the room, loads the level and spawns its object.
  RoomServer::ClientId host() {
    const RoomServer::ClientId id = connect();
    server.handle(id, ff::request::CreateRoom{{8, true, true, true}, "host", {}});
    server.handle(id, ff::request::LoadLevel{"MainGame"});
    // The spawn has to follow the room's creation: outside a room there is no actor number to
    // build the view id from. Actor 1 gets view 1001.
    server.handle(id, ff::request::Spawn{"Net/Probe", {}, {}, server.actorOf(id) * 1000 + 1, 1});
    return id;
  }
  /// One more participant of the match, with its object spawned.
  RoomServer::ClientId joiner() {
    const RoomServer::ClientId id = connect();
    server.handle(id, ff::request::JoinRandom{"p" + std::to_string(id), {}});
    server.handle(id, ff::request::Spawn{"Net/Probe", {}, {}, server.actorOf(id) * 1000 + 1, 1});
    return id;
  }
  // Relies on Connected being the first delivery a client gets: std::get throws on another type,
  // and front() is undefined for a client with no deliveries. The reference points into that
  // client's vector, so copy the token before anything more is delivered to the same client.
  const ff::delivery::Connected& connected(RoomServer::ClientId id) {
    return std::get<ff::delivery::Connected>(got[id].front());
  }
  template <class T>
  std::vector<T> all(RoomServer::ClientId id) {
    std::vector<T> out;
    for (const auto& d : got[id])
      if (const T* m = std::get_if<T>(&d)) out.push_back(*m);
    return out;
  }
  template <class T>
  int count(RoomServer::ClientId id) {
    return static_cast<int>(all<T>(id).size());
  }
  /// Streams client `to` got for view `view` from `sender`.
  int streams(RoomServer::ClientId to, std::int32_t view, std::int32_t sender) {
    int n = 0;
    // The sender tells who drove the object, which the view id alone can't: view 2001 comes from
    // actor 1 while the host drives it and from actor 2 once it is handed over.
    for (const auto& s : all<ff::delivery::Stream>(to)) n += s.viewId == view && s.sender == sender ? 1 : 0;
    return n;
  }
  void stream(RoomServer::ClientId from, std::int32_t view) {
    server.handle(from, ff::request::Stream{view, {ff::RpcArg(1.0f)}});
  }

  // Declared before `server`, which holds a callback into it: members are built in this order and
  // destroyed in reverse, so the map is there for as long as the server can deliver.
  std::map<RoomServer::ClientId, std::vector<ff::RoomDelivery>> got;
  RoomServer server;
};

TEST_F(NetRejoin, EveryConnectGetsADifferentSecretTokenAndAFreshStart) {
  const auto a = connect(), b = connect();
  const std::string& ta = connected(a).token;
  EXPECT_EQ(ta.size(), 48u);
  EXPECT_EQ(ta.find_first_not_of("0123456789abcdef"), std::string::npos) << "hex digits only";
  EXPECT_NE(ta, connected(b).token);
  EXPECT_FALSE(connected(a).rejoined);
}

TEST_F(NetRejoin, ADroppedPlaceAndItsObjectsAreHeldAndTheHostAloneDrivesThem) {
  const auto a = host(), b = joiner(), c = joiner();
  const std::int32_t bActor = server.actorOf(b), bView = bActor * 1000 + 1;
  server.removeClient(b, ff::Departure::Dropped);
  for (auto to : {a, c}) {
    SCOPED_TRACE(to);
    ASSERT_EQ(count<ff::delivery::ParticipantDropped>(to), 1);
    EXPECT_EQ(all<ff::delivery::ParticipantDropped>(to)[0].actor, bActor);
    EXPECT_EQ(count<ff::delivery::ParticipantLeft>(to), 0);
    EXPECT_EQ(count<ff::delivery::Destroy>(to), 0);
  }
  stream(a, bView);
  stream(c, bView);
  EXPECT_EQ(streams(c, bView, server.actorOf(a)), 1) << "the host drives the dropped one's object";
  EXPECT_EQ(streams(a, bView, server.actorOf(c)), 0) << "no one else does";
  // Exactly one refusal, c's: the host's stream for the same view was not counted.
  EXPECT_EQ(server.dropped().notOwner, 1);
  // A newcomer sees the held place as a dropped participant, with its object, and counts it as taken.
  const auto d = connect();
  server.handle(d, ff::request::JoinRandom{"d", {}});
  const auto joined = all<ff::delivery::JoinedRoom>(d);
  ASSERT_EQ(joined.size(), 1u);
  int droppedSeen = 0;
  for (const auto& p : joined[0].participants) droppedSeen += p.actor == bActor && p.dropped ? 1 : 0;
  EXPECT_EQ(droppedSeen, 1);
  EXPECT_EQ(count<ff::delivery::Spawn>(d), 3);
}

TEST_F(NetRejoin, AHeldPlaceEndsAfterTheRejoinSecondsAsALeaversDoes) {
  const auto a = host(), b = joiner();
  const std::int32_t bActor = server.actorOf(b);
  // tick() takes the time itself, not a step. Setting 100.0 before the drop puts the end of the 10
  // seconds at 110.0, with 109.9 and 110.1 on either side.
  server.tick(100.0);
  server.removeClient(b, ff::Departure::Dropped);
  server.tick(109.9);
  EXPECT_EQ(count<ff::delivery::ParticipantLeft>(a), 0);
  server.tick(110.1);
  ASSERT_EQ(count<ff::delivery::ParticipantLeft>(a), 1);
  EXPECT_EQ(all<ff::delivery::ParticipantLeft>(a)[0].actor, bActor);
  ASSERT_EQ(count<ff::delivery::Destroy>(a), 1);
  EXPECT_EQ(all<ff::delivery::Destroy>(a)[0].viewId, bActor * 1000 + 1);
  // Its token finds nothing now.
  const auto back = connect(connected(b).token);
  EXPECT_FALSE(connected(back).rejoined);
}

// Each case spoils one condition of being held: the way out is a leave, no level was loaded, or
// the rejoin time is 0. The place then ends with ParticipantLeft right away, without a tick, and
// with no ParticipantDropped before it.
TEST_F(NetRejoin, ALeaveACutOrADropOutsideAMatchEndsThePlaceAtOnce) {
  struct Case {
    const char* name;
    void (*end)(RoomServer&, RoomServer::ClientId);
    bool loadLevel;
    double rejoinSeconds;
  };
  const Case cases[] = {
      {"leave room", [](RoomServer& s, RoomServer::ClientId id) { s.handle(id, ff::request::LeaveRoom{}); }, true, 10},
      {"disconnect", [](RoomServer& s, RoomServer::ClientId id) { s.handle(id, ff::request::Disconnect{}); }, true, 10},
      {"goodbye or cut", [](RoomServer& s, RoomServer::ClientId id) { s.removeClient(id, ff::Departure::Left); }, true,
       10},
      {"dropped before the level",
       [](RoomServer& s, RoomServer::ClientId id) { s.removeClient(id, ff::Departure::Dropped); }, false, 10},
      {"dropped on a server that holds nothing",
       [](RoomServer& s, RoomServer::ClientId id) { s.removeClient(id, ff::Departure::Dropped); }, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<RoomServer::ClientId, std::vector<ff::RoomDelivery>> seen;
    RoomServer s(recorder(seen));
    s.setRejoinSeconds(c.rejoinSeconds);
    const auto a = s.addClient(), b = s.addClient();
    for (auto id : {a, b}) s.handle(id, ff::request::Connect{"1", {}});
    s.handle(a, ff::request::CreateRoom{{8, true, true, true}, "a", {}});
    if (c.loadLevel) s.handle(a, ff::request::LoadLevel{"MainGame"});
    s.handle(b, ff::request::JoinRandom{"b", {}});
    c.end(s, b);
    int left = 0, dropped = 0;
    for (const auto& d : seen[a]) {
      left += std::holds_alternative<ff::delivery::ParticipantLeft>(d) ? 1 : 0;
      dropped += std::holds_alternative<ff::delivery::ParticipantDropped>(d) ? 1 : 0;
    }
    EXPECT_EQ(left, 1);
    EXPECT_EQ(dropped, 0);
  }
}

TEST_F(NetRejoin, ARejoinTakesThePlaceBackWithItsObjectsAndTheHostHandsThemOver) {
  const auto a = host(), b = joiner(), c = joiner();
  const std::int32_t bActor = server.actorOf(b), bView = bActor * 1000 + 1;
  const std::string token = connected(b).token;
  server.removeClient(b, ff::Departure::Dropped);
  const auto back = connect(token);
  ASSERT_TRUE(connected(back).rejoined);
  EXPECT_NE(connected(back).token, token) << "a rejoin spends the token";
  const auto joined = all<ff::delivery::JoinedRoom>(back);
  // The rejoin alone brought the room: `back` sent a Connect and no join request.
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].localActor, bActor);
  EXPECT_EQ(count<ff::delivery::Spawn>(back), 3) << "every object, its own among them";
  for (auto to : {a, c}) EXPECT_EQ(count<ff::delivery::ParticipantReturned>(to), 1);

  // Until the hand-over the host drives its objects still; a hand-over is the host's alone to give.
  stream(back, bView);
  stream(a, bView);
  EXPECT_EQ(streams(c, bView, bActor), 0);
  EXPECT_EQ(streams(c, bView, server.actorOf(a)), 1);
  server.handle(c, ff::request::HandOver{bActor});
  EXPECT_EQ(count<ff::delivery::HandedOver>(c), 0);
  server.handle(a, ff::request::HandOver{bActor});
  for (auto to : {a, back, c}) EXPECT_EQ(count<ff::delivery::HandedOver>(to), 1);
  // The hand-over swaps who is heard: back's stream now passes and takes the count for actor 2
  // from 0 to 1, while the host's count stays at the 1 from before.
  stream(back, bView);
  stream(a, bView);
  EXPECT_EQ(streams(c, bView, bActor), 1);
  EXPECT_EQ(streams(c, bView, server.actorOf(a)), 1) << "the host's later state was refused";
}

TEST_F(NetRejoin, AHostThatDoesNotHandOverIsOvertakenByTheService) {
  const auto a = host(), b = joiner();
  // Drop and rejoin both happen at clock 5.0, so the host's time runs out at 5.0 +
  // HANDOVER_SECONDS; the two later ticks fall 0.1 either side of that.
  server.tick(5.0);
  const std::string token = connected(b).token;
  server.removeClient(b, ff::Departure::Dropped);
  const auto back = connect(token);
  server.tick(5.0 + ff::HANDOVER_SECONDS - 0.1);
  EXPECT_EQ(count<ff::delivery::HandedOver>(back), 0);
  server.tick(5.0 + ff::HANDOVER_SECONDS + 0.1);
  EXPECT_EQ(count<ff::delivery::HandedOver>(back), 1);
  EXPECT_EQ(count<ff::delivery::HandedOver>(a), 1);
}

// b's place is held throughout, so a token accepted by mistake would have something to take. A
// refused token is no error: its client gets an ordinary fresh connect and no room.
TEST_F(NetRejoin, NoHostileTokenTakesAPlace) {
  const auto a = host(), b = joiner(), c = joiner();
  (void)a;
  const std::string held = connected(b).token;
  const std::string connectedOne = connected(c).token;
  server.removeClient(b, ff::Departure::Dropped);

  std::string wrongSecret = held;
  // Changes the last digit to one that surely differs and keeps the length and alphabet right, so
  // only the secret is wrong.
  wrongSecret.back() = wrongSecret.back() == '0' ? '1' : '0';
  // Of another server: one with a room of its own, its participant dropped there.
  std::map<RoomServer::ClientId, std::vector<ff::RoomDelivery>> elsewhere;
  RoomServer other(recorder(elsewhere));
  const auto o1 = other.addClient(), o2 = other.addClient();
  for (auto id : {o1, o2}) other.handle(id, ff::request::Connect{"1", {}});
  other.handle(o1, ff::request::CreateRoom{{8, true, true, true}, "o", {}});
  other.handle(o1, ff::request::LoadLevel{"MainGame"});
  other.handle(o2, ff::request::JoinRandom{"o2", {}});
  const std::string otherServers = std::get<ff::delivery::Connected>(elsewhere[o2].front()).token;
  other.removeClient(o2, ff::Departure::Dropped);

  const std::pair<const char*, std::string> cases[] = {
      {"a wrong secret", wrongSecret},
      {"replayed while its owner is connected", connectedOne},
      {"of another server", otherServers},
      {"not hex", std::string(48, 'z')},
      {"short", held.substr(0, 47)},
      {"upper-case hex",
       [&] {
         std::string t = held;
         for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return t;
       }()},
  };
  for (const auto& [name, token] : cases) {
    SCOPED_TRACE(name);
    const auto id = connect(token);
    EXPECT_FALSE(connected(id).rejoined);
    EXPECT_EQ(count<ff::delivery::JoinedRoom>(id), 0);
    EXPECT_FALSE(connected(id).token.empty()) << "a fresh start instead";
  }
  EXPECT_EQ(server.actorOf(c), 3) << "the connected owner keeps its place";
  // The owner's own token still works after all that, once; spent, it finds nothing.
  EXPECT_TRUE(connected(connect(held)).rejoined);
  EXPECT_FALSE(connected(connect(held)).rejoined);
}

TEST_F(NetRejoin, ATokenOfARoomThatEndedFindsNothing) {
  const auto a = host(), b = joiner();
  const std::string token = connected(b).token;
  server.removeClient(b, ff::Departure::Dropped);
  // a is the last one connected. A held place doesn't keep a room alive, so the room ends with b's
  // place still waiting in it.
  server.handle(a, ff::request::LeaveRoom{});
  EXPECT_EQ(server.roomCount(), 0u);
  EXPECT_FALSE(connected(connect(token)).rejoined);
}

TEST_F(NetRejoin, AHostThatDropsPassesEveryDroppedPlaceOnToTheNext) {
  const auto a = host(), b = joiner(), c = joiner();
  const std::int32_t aView = server.actorOf(a) * 1000 + 1, bView = server.actorOf(b) * 1000 + 1;
  // b goes first, so its place is already in a's hands when a drops, and c has to take over both
  // that place and a's own.
  server.removeClient(b, ff::Departure::Dropped);
  server.removeClient(a, ff::Departure::Dropped);
  const auto hosts = all<ff::delivery::HostChanged>(c);
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0].actor, server.actorOf(c));
  // Joins after both drops as a witness: c would otherwise be alone, with nobody to receive what
  // it streams.
  const auto d = joiner();
  stream(c, aView);
  stream(c, bView);
  EXPECT_EQ(streams(d, aView, server.actorOf(c)), 1);
  EXPECT_EQ(streams(d, bView, server.actorOf(c)), 1);
}

// Drops are counted per place and the count survives a rejoin. No tick passes here, so the final
// ParticipantLeft comes from drop number MAX_HELD_DROPS + 1 and not from time running out.
TEST_F(NetRejoin, APlaceIsHeldForAFewDropsThenEndsAtTheNext) {
  const auto a = host();
  auto b = joiner();
  for (int drop = 1; drop <= ff::MAX_HELD_DROPS; ++drop) {
    SCOPED_TRACE(drop);
    // Read anew each round, since a rejoin spends the token it used and brings another.
    const std::string token = connected(b).token;
    server.removeClient(b, ff::Departure::Dropped);
    EXPECT_EQ(count<ff::delivery::ParticipantLeft>(a), 0);
    b = connect(token);
    ASSERT_TRUE(connected(b).rejoined);
  }
  server.removeClient(b, ff::Departure::Dropped);
  EXPECT_EQ(count<ff::delivery::ParticipantLeft>(a), 1);
}

}  // namespace
}  // namespace fftest
