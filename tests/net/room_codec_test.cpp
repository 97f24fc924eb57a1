// The room protocol's bytes: every message comes back as it went, every limit holds exactly and refuses
// one past, and a decoder refuses short, long and out-of-bounds messages whole, naming the field.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "net/room_codec.h"
#include "support/case_name.h"

namespace fftest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The nickname holds a two-byte UTF-8 character, so a length counted in characters instead of
// bytes would show up in the tests. Only actor 1 is the host, which lets a decoded list be checked
// for the flag both ways.
ff::Participant someone(std::int32_t actor) {
  ff::Participant p;
  p.actor = actor;
  p.nickname = "Grüne Ente";
  p.properties = {{"pwf", 3}, {"pwd_2", 255}};
  p.isHost = actor == 1;
  return p;
}

// `name` must equal what requestName returns for the request, since the round trip compares the
// two.
struct Named {
  const char* name;
  ff::RoomRequest request;
};
// The same pairing for deliveries, checked against deliveryName.
struct NamedDelivery {
  const char* name;
  ff::RoomDelivery delivery;
};

// Mixes argument types of fixed and varying width, so a value read with the wrong width shifts
// everything after it. The negative numbers show that signs survive.
const ff::RpcArgs EVERY_TYPE{true, std::int32_t{-7}, 2.5f, std::string("text"), eng::Vec2{1.0f, -2.0f}};

// A new request type needs an entry here to get the round trip, cut and left-over checks, because
// nothing compares the length of this list with the variant. The token in Connect is at its full
// length, and Spawn carries both a position and arguments.
std::vector<Named> everyRequest() {
  return {
      {"Connect", ff::request::Connect{"1", std::string(ff::MAX_REJOIN_TOKEN_BYTES, 'a')}},
      {"Disconnect", ff::request::Disconnect{}},
      {"JoinRandom", ff::request::JoinRandom{"Bolt", {{"pwf", 1}}}},
      {"CreateRoom", ff::request::CreateRoom{{8, true, false, true}, "Bolt", {}}},
      {"LeaveRoom", ff::request::LeaveRoom{}},
      {"SetNickname", ff::request::SetNickname{"Rivet"}},
      {"SetProperties", ff::request::SetProperties{{{"pwe_1", -1}, {"pwe_2", 4}}, true}},
      {"LoadLevel", ff::request::LoadLevel{"MainGame"}},
      {"Spawn", ff::request::Spawn{"Quellforms/PlayerController", {3.0f, -1.5f}, {std::int32_t{2001}}, 2002, 12}},
      {"Destroy", ff::request::Destroy{2002}},
      {"Call", ff::request::Call{2002, "RPC_OnAttack", EVERY_TYPE}},
      {"Stream", ff::request::Stream{2003, {1.0f, 2.0f, 3.0f}, 61'250}},
      {"HandOver", ff::request::HandOver{2, {std::int32_t{150}, std::int32_t{3}, std::int32_t{-1}}}},
  };
}

// As with the requests, a new delivery type is covered only once it is added here. The Stream
// entry carries the highest send time allowed, and JoinedRoom nests whole participants with their
// own property maps.
std::vector<NamedDelivery> everyDelivery() {
  return {
      {"Connected", ff::delivery::Connected{"0123abcd", true}},
      {"JoinRandomFailed", ff::delivery::JoinRandomFailed{ff::RoomError::NoMatchFound, "no room"}},
      {"CreateRoomFailed", ff::delivery::CreateRoomFailed{ff::RoomError::ServiceFull, "full"}},
      {"JoinedRoom", ff::delivery::JoinedRoom{{"room-1", 8, 1, "MainGame"}, 2, {someone(1), someone(2)}}},
      {"ParticipantEntered", ff::delivery::ParticipantEntered{someone(3)}},
      {"ParticipantLeft", ff::delivery::ParticipantLeft{3}},
      {"HostChanged", ff::delivery::HostChanged{2}},
      {"ParticipantUpdated", ff::delivery::ParticipantUpdated{2, "Rivet", {{"pwf", 0}}}},
      {"LevelLoad", ff::delivery::LevelLoad{1, "MainGame"}},
      {"Spawn", ff::delivery::Spawn{2, ff::request::Spawn{"Quellforms/PlayerManager", {}, {}, 2001, 1}}},
      {"Destroy", ff::delivery::Destroy{2, 2001}},
      {"Call", ff::delivery::Call{2, 2001, "RPC_SetHealth", {std::int32_t{150}}}},
      {"Stream", ff::delivery::Stream{2, 2001, EVERY_TYPE, ff::MAX_STREAM_SENT_MS}},
      {"LeftRoom", ff::delivery::LeftRoom{}},
      {"Disconnected", ff::delivery::Disconnected{ff::DisconnectCause::Kicked}},
      {"Redirect", ff::delivery::Redirect{"rooms-2.example.net", 5056}},
      {"ParticipantDropped", ff::delivery::ParticipantDropped{3}},
      {"ParticipantReturned", ff::delivery::ParticipantReturned{3}},
      {"HandedOver", ff::delivery::HandedOver{3, EVERY_TYPE}},
  };
}

// Messages are compared by encoding the decoded one again: a field the decoder drops or alters
// gives different bytes. A mistake made alike in both directions would pass here, which is why the
// next test looks at single fields.
TEST(NetCodec, EveryMessageComesBackAsItWentAndOnlyWhole) {
  for (const auto& c : everyRequest()) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto bytes = ff::encodeRequest(c.request, error);
    ASSERT_TRUE(bytes) << error;
    auto back = ff::decodeRequest(*bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_STREQ(ff::requestName(*back), c.name);
    EXPECT_EQ(*ff::encodeRequest(*back, error), *bytes);
    // Stream is the one request that may be lost on the way; each other name in the list must
    // report false.
    EXPECT_EQ(ff::isUnreliable(*back), std::string(c.name) == "Stream");
    // Tries each proper prefix, from no bytes up to one short of the whole. A decoder that filled
    // in a default for a missing last field, such as the send time of a Stream, would fail here.
    for (std::size_t n = 0; n < bytes->size(); ++n)
      EXPECT_FALSE(ff::decodeRequest(std::span(bytes->data(), n), error)) << "cut to " << n << " bytes";
    // One extra zero byte must be refused as well: a message ends exactly where its last field
    // ends.
    Bytes longer = *bytes;
    longer.push_back(0);
    EXPECT_FALSE(ff::decodeRequest(longer, error));
    EXPECT_NE(error.find("left over"), std::string::npos) << error;
  }
  for (const auto& c : everyDelivery()) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto bytes = ff::encodeDelivery(c.delivery, error);
    ASSERT_TRUE(bytes) << error;
    auto back = ff::decodeDelivery(*bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_STREQ(ff::deliveryName(*back), c.name);
    EXPECT_EQ(*ff::encodeDelivery(*back, error), *bytes);
    // Deliveries get the same cuts as requests, so a client never acts on half a message.
    for (std::size_t n = 0; n < bytes->size(); ++n)
      EXPECT_FALSE(ff::decodeDelivery(std::span(bytes->data(), n), error)) << "cut to " << n << " bytes";
  }
}

// Checks fields by name against what was sent, which comparing bytes alone cannot do: two fields
// swapped in both encoder and decoder would still give equal bytes.
TEST(NetCodec, TheDecodedValuesAreTheOnesSent) {
  std::string error;
  auto bytes = ff::encodeDelivery(ff::delivery::Call{2, 2001, "RPC_OnAttack", EVERY_TYPE}, error);
  auto back = ff::decodeDelivery(*bytes, error);
  auto* call = std::get_if<ff::delivery::Call>(&*back);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->sender, 2);
  EXPECT_EQ(call->viewId, 2001);
  EXPECT_EQ(call->method, "RPC_OnAttack");
  EXPECT_EQ(call->args, EVERY_TYPE);

  bytes = ff::encodeDelivery(ff::delivery::Stream{2, 2001, {1.5f}, 61'250}, error);
  // `back` is reused, and `call` points into it, so `call` must not be read from here on. The same
  // holds for `stream` after the next assignment.
  back = ff::decodeDelivery(*bytes, error);
  auto* stream = std::get_if<ff::delivery::Stream>(&*back);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->sentMs, 61'250);

  bytes =
      ff::encodeDelivery(ff::delivery::JoinedRoom{{"room-1", 8, 1, "MainGame"}, 2, {someone(1), someone(2)}}, error);
  back = ff::decodeDelivery(*bytes, error);
  auto* joined = std::get_if<ff::delivery::JoinedRoom>(&*back);
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(joined->room.level, "MainGame");
  ASSERT_EQ(joined->participants.size(), 2u);
  EXPECT_EQ(joined->participants[0].nickname, "Grüne Ente");
  // Both participants come from someone(), so their properties are alike; the host flag below is
  // what tells the first from the second.
  EXPECT_EQ(joined->participants[1].properties, (ff::PlayerProperties{{"pwf", 3}, {"pwd_2", 255}}));
  EXPECT_TRUE(joined->participants[0].isHost);
  EXPECT_FALSE(joined->participants[1].isHost);
}

// Limits on single fields do not by themselves bound a message. This pins both outcomes: the
// largest room description must fit, or nobody could be told of joining such a room, while a call
// with each argument within its own limit can still be too long in total.
TEST(NetCodec, AFullRoomOfTheLongestParticipantsFitsOneMessageWhileTooManyLongArgumentsDoNot) {
  ff::delivery::JoinedRoom joined{
      {std::string(ff::MAX_NAME_BYTES, 'r'), ff::MAX_ROOM_PLAYERS, 1, std::string(ff::MAX_PATH_BYTES, 'l')}, 1, {}};
  for (std::int32_t a = 1; a <= ff::MAX_ROOM_PLAYERS; ++a) {
    ff::Participant p;
    p.actor = a;
    p.nickname = std::string(ff::MAX_NAME_BYTES, 'n');
    for (std::size_t k = 0; k < ff::MAX_PROPERTIES; ++k) {
      // The number in front keeps the keys distinct, and the padding brings each to exactly the
      // longest length: key 1 starts "1k" and key 10 starts "10k". Equal keys would merge in the
      // map and make the message smaller than the worst case.
      std::string key = std::to_string(k);
      p.properties[key + std::string(ff::MAX_PROPERTY_KEY_BYTES - key.size(), 'k')] = 255;
    }
    joined.participants.push_back(p);
  }
  std::string error;
  auto bytes = ff::encodeDelivery(joined, error);
  ASSERT_TRUE(bytes) << error;
  EXPECT_TRUE(ff::decodeDelivery(*bytes, error)) << error;

  // The argument count and the length of each string are both at their bounds, which the limit
  // cases below accept one at a time. Only the total is too much, so the error must speak of the
  // message's length and not of a field.
  ff::request::Call call{1001, "RPC_X",
                         ff::RpcArgs(ff::MAX_ARGS, ff::RpcArg(std::string(ff::MAX_STRING_ARG_BYTES, 's')))};
  EXPECT_FALSE(ff::encodeRequest(call, error));
  EXPECT_NE(error.find("longer than"), std::string::npos) << error;
}

// One bound of the protocol, tested from both sides. A new bound needs only a new entry in
// limits().
struct Limit {
  std::string name;
  /// A request at the bound and one past it.
  ff::RoomRequest atLimit, pastLimit;
  // Text the encoder's error must contain, so that a refusal for some other reason does not pass.
  const char* field;
};

// In most entries the second request is one unit past the first. The send time differs: its
// refused value is -1, below the range. For the last view id, with N ids per actor, actor a's
// block starts at a * N, so the highest id is the last of MAX_ACTOR's block, (MAX_ACTOR + 1) * N -
// 1, and the next one belongs to no valid actor.
std::vector<Limit> limits() {
  auto args = [](std::size_t n) { return ff::RpcArgs(n, ff::RpcArg(1.0f)); };
  // Keys k0, k1 and so on are distinct, so the map really holds n entries.
  auto props = [](std::size_t n) {
    ff::PlayerProperties p;
    for (std::size_t i = 0; i < n; ++i) p["k" + std::to_string(i)] = 1;
    return p;
  };
  using ff::request::Call;
  using ff::request::SetNickname;
  using ff::request::SetProperties;
  using ff::request::Spawn;
  return {
      {"nickname", SetNickname{std::string(ff::MAX_NAME_BYTES, 'n')},
       SetNickname{std::string(ff::MAX_NAME_BYTES + 1, 'n')}, "nickname"},
      {"call_arguments", Call{1001, "RPC_X", args(ff::MAX_ARGS)}, Call{1001, "RPC_X", args(ff::MAX_ARGS + 1)}, "args"},
      {"string_argument", Call{1001, "RPC_X", {std::string(ff::MAX_STRING_ARG_BYTES, 's')}},
       Call{1001, "RPC_X", {std::string(ff::MAX_STRING_ARG_BYTES + 1, 's')}}, "args"},
      {"method_name", Call{1001, std::string(ff::MAX_PATH_BYTES, 'm'), {}},
       Call{1001, std::string(ff::MAX_PATH_BYTES + 1, 'm'), {}}, "method"},
      {"properties", SetProperties{props(ff::MAX_PROPERTIES), false},
       SetProperties{props(ff::MAX_PROPERTIES + 1), false}, "changes"},
      {"property_key", SetProperties{{{std::string(ff::MAX_PROPERTY_KEY_BYTES, 'k'), 1}}, false},
       SetProperties{{{std::string(ff::MAX_PROPERTY_KEY_BYTES + 1, 'k'), 1}}, false}, "changes"},
      {"views_per_spawn", Spawn{"A", {}, {}, 1001, ff::MAX_VIEWS_PER_SPAWN},
       Spawn{"A", {}, {}, 1001, ff::MAX_VIEWS_PER_SPAWN + 1}, "viewCount"},
      {"stream_send_time", ff::request::Stream{1001, {1.0f}, ff::MAX_STREAM_SENT_MS},
       ff::request::Stream{1001, {1.0f}, -1}, "sentMs"},
      {"last_view_id", Call{(ff::MAX_ACTOR + 1) * ff::VIEW_IDS_PER_ACTOR - 1, "RPC_X", {}},
       Call{(ff::MAX_ACTOR + 1) * ff::VIEW_IDS_PER_ACTOR, "RPC_X", {}}, "viewId"},
  };
}

class NetCodecLimits : public ::testing::TestWithParam<Limit> {};

// The request past the bound goes to the encoder alone, which yields no bytes to hand to the
// decoder. The decoder's own refusals are covered by the handwritten bytes in badBytes().
TEST_P(NetCodecLimits, HoldExactlyAndRefuseOnePastOnBothSides) {
  const Limit& c = GetParam();
  std::string error;
  auto bytes = ff::encodeRequest(c.atLimit, error);
  ASSERT_TRUE(bytes) << error;
  EXPECT_TRUE(ff::decodeRequest(*bytes, error)) << error;

  EXPECT_FALSE(ff::encodeRequest(c.pastLimit, error));
  EXPECT_NE(error.find(c.field), std::string::npos) << error;
}

FFTEST_PRINTS_AS_LABEL(Limit)
INSTANTIATE_TEST_SUITE_P(Cases, NetCodecLimits, ::testing::ValuesIn(limits()), CaseName{});

/// Bytes written by hand, for what the encoder never produces.
class Raw {
 public:
  // Returning the object itself lets fields be chained in wire order. No check is made here, so
  // any sequence can be written, valid or not.
  Raw& u8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  // Low byte first: 258 is written as 2, 1.
  Raw& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  // Goes through unsigned so that the shift and mask work on plain bits: -5 becomes FB FF FF FF.
  Raw& i32(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    return u16(u & 0xFFFF).u16(u >> 16);
  }
  // Copies the float's bits unchanged, which is what lets a NaN or an infinity be put on the wire.
  Raw& f32(float f) { return i32(std::bit_cast<std::int32_t>(f)); }
  // A 16-bit count of bytes, then the bytes without a terminator; a NUL inside the string is kept.
  // The count is cut to 16 bits, so strings must stay below 65536 bytes for it to be true.
  Raw& str(const std::string& s) {
    u16(static_cast<std::uint16_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // Taken from a chain on a temporary, this is copied into the case before the temporary ends; do
  // not keep a reference to it.
  Bytes bytes;
};

// Type bytes written out by hand. The values match the places in everyRequest() counted from one:
// SetNickname is sixth, Stream twelfth. If the wire numbers change, these have to follow.
constexpr std::uint8_t SET_NICKNAME = 6, SET_PROPERTIES = 7, CALL = 11, STREAM = 12;
// These two are counted in the deliveries' own numbering, as in everyDelivery(), where
// Disconnected is fifteenth and Redirect sixteenth.
constexpr std::uint8_t DISCONNECTED = 15, REDIRECT = 16;

// `delivery` picks the decoder, since requests and deliveries number their types separately.
// `says` is text the error must contain, so each case proves the intended check fired.
struct BadBytes {
  std::string name;
  Bytes bytes;
  bool delivery;
  const char* says;
};

// Each entry aims at one check. "\xC3\x28" starts a two-byte character without a continuation
// byte, and "\xC0\xAF" is a slash spelled in two bytes where one is required. The NUL case passes
// its length of 3, or the string would stop at "a". The length past the end announces 10 bytes and
// supplies one.
std::vector<BadBytes> badBytes() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  return {
      {"empty", {}, false, "empty"},
      {"type_zero", Raw().u8(0).bytes, false, "unknown message type"},
      {"type_past_the_last", Raw().u8(std::variant_size_v<ff::RoomRequest> + 1).bytes, false, "unknown message type"},
      {"nickname_one_past", Raw().u8(SET_NICKNAME).str(std::string(ff::MAX_NAME_BYTES + 1, 'n')).bytes, false,
       "nickname"},
      {"nickname_bad_utf8", Raw().u8(SET_NICKNAME).str("\xC3\x28").bytes, false, "UTF-8"},
      {"rejoin_token_one_past", Raw().u8(1).str("1").str(std::string(ff::MAX_REJOIN_TOKEN_BYTES + 1, 'a')).bytes, false,
       "rejoinToken"},
      {"nickname_overlong_utf8", Raw().u8(SET_NICKNAME).str("\xC0\xAF").bytes, false, "UTF-8"},
      {"nickname_nul", Raw().u8(SET_NICKNAME).str(std::string("a\0b", 3)).bytes, false, "UTF-8"},
      {"a_length_past_the_end", Raw().u8(SET_NICKNAME).u16(10).u8('a').bytes, false, "ends early"},
      {"arguments_one_past",
       [] {
         // Writes all MAX_ARGS + 1 floats that the count announces (type byte 2, then the value).
         // With fewer, the decoder could refuse because the bytes end early, and the bound on the
         // count would go untested.
         Raw r;
         r.u8(CALL).i32(1001).str("RPC_X").u16(ff::MAX_ARGS + 1);
         for (std::size_t i = 0; i <= ff::MAX_ARGS; ++i) r.u8(2).f32(1.0f);
         return r.bytes;
       }(),
       false, "args"},
      {"nan_value", Raw().u8(STREAM).i32(1001).u16(1).u8(2).f32(nan).bytes, false, "finite"},
      {"infinite_vector", Raw().u8(STREAM).i32(1001).u16(1).u8(4).f32(1.0f).f32(inf).bytes, false, "finite"},
      {"unknown_argument_type", Raw().u8(STREAM).i32(1001).u16(1).u8(9).bytes, false, "unknown argument type"},
      {"bool_of_two", Raw().u8(STREAM).i32(1001).u16(1).u8(0).u8(2).bytes, false, "0 or 1"},
      {"view_id_zero", Raw().u8(STREAM).i32(0).u16(0).bytes, false, "viewId"},
      {"negative_view_id", Raw().u8(STREAM).i32(-5).u16(0).bytes, false, "viewId"},
      {"a_key_twice", Raw().u8(SET_PROPERTIES).u16(2).str("pwf").i32(1).str("pwf").i32(2).u8(0).bytes, false, "twice"},
      {"unknown_cause", Raw().u8(DISCONNECTED).u8(9).bytes, true, "cause"},
      {"sender_zero", Raw().u8(CALL).i32(0).i32(1001).str("RPC_X").u16(0).bytes, true, "sender"},
      {"longer_than_any_message", Bytes(ff::MAX_MESSAGE_BYTES + 1, 6), false, "longer than"},
      {"redirect_host_one_past",
       Raw().u8(REDIRECT).str(std::string(ff::MAX_REDIRECT_HOST_BYTES + 1, 'h')).i32(5056).bytes, true, "host"},
      {"redirect_port_zero", Raw().u8(REDIRECT).str("rooms-2").i32(0).bytes, true, "port"},
      {"redirect_port_past_the_last", Raw().u8(REDIRECT).str("rooms-2").i32(65536).bytes, true, "port"},
  };
}

// The accepted side of the redirect cases above: 65535 passes where 65536 and 0 are refused, and
// the longest host passes where one more byte is refused, here by the encoder too.
TEST(NetCodec, ARedirectHoldsTheLongestHostAndTheLastPort) {
  std::string error;
  const ff::delivery::Redirect longest{std::string(ff::MAX_REDIRECT_HOST_BYTES, 'h'), 65535};
  auto bytes = ff::encodeDelivery(longest, error);
  ASSERT_TRUE(bytes) << error;
  auto back = ff::decodeDelivery(*bytes, error);
  ASSERT_TRUE(back) << error;
  const auto* redirect = std::get_if<ff::delivery::Redirect>(&*back);
  ASSERT_NE(redirect, nullptr);
  EXPECT_EQ(redirect->host, longest.host);
  EXPECT_EQ(redirect->port, 65535);
  EXPECT_FALSE(ff::encodeDelivery(ff::delivery::Redirect{std::string(ff::MAX_REDIRECT_HOST_BYTES + 1, 'h'), 1}, error));
  EXPECT_NE(error.find("host"), std::string::npos) << error;
}

class NetCodecRefuses : public ::testing::TestWithParam<BadBytes> {};

// Only the decoder the case names is run, so `error` holds that one's message.
TEST_P(NetCodecRefuses, MalformedBytesNamingWhatIsWrong) {
  const BadBytes& c = GetParam();
  std::string error;
  bool decoded =
      c.delivery ? ff::decodeDelivery(c.bytes, error).has_value() : ff::decodeRequest(c.bytes, error).has_value();
  EXPECT_FALSE(decoded);
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

FFTEST_PRINTS_AS_LABEL(BadBytes)
INSTANTIATE_TEST_SUITE_P(Cases, NetCodecRefuses, ::testing::ValuesIn(badBytes()), CaseName{});

}  // namespace
}  // namespace fftest

namespace fftest {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
// caller gets empty bytes and the test goes on, already marked as failed.
Bytes encoded(const ff::RoomDelivery& d) {
  std::string error;
  auto bytes = ff::encodeDelivery(d, error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or(Bytes{});
}

// The view id lies in the sender's own block. Both values are floats, so states from this helper
// are all of one size whatever the sender and value, which the bound check below relies on.
Bytes stateOf(std::int32_t sender, float value) {
  return encoded(ff::delivery::Stream{sender, sender * ff::VIEW_IDS_PER_ACTOR + 1, {value, 2.0f}});
}

// Fills a pack until one more state is refused, then decodes it. Senders run from 1 to 7 and
// repeat, and the value counts up, so a lost, doubled or reordered state shows at its index.
TEST(NetCodecPacks, StatesComeBackInTheirOrderAndAPackStaysUnderItsBound) {
  Bytes pack;
  int added = 0;
  while (ff::addToStatePack(pack, stateOf(added % 7 + 1, static_cast<float>(added)))) ++added;
  EXPECT_LE(pack.size(), ff::MAX_STATE_PACK_BYTES);
  // The 2 is the length written before each state. Had another state and its length still fitted,
  // the refusal came too early.
  EXPECT_GT(pack.size() + stateOf(1, 0.0f).size() + 2, ff::MAX_STATE_PACK_BYTES) << "refused while there was room";
  // Guards against a pack that refuses almost at once, which would leave the order hardly tested.
  ASSERT_GT(added, 10);

  // Starts with one delivery already in the list to show that decoding appends and does not
  // replace.
  std::vector<ff::RoomDelivery> out{ff::delivery::LeftRoom{}};
  std::string error;
  ASSERT_TRUE(ff::decodeDeliveries(pack, out, error)) << error;
  ASSERT_EQ(out.size(), static_cast<std::size_t>(added) + 1) << "appended after what was there";
  for (int i = 0; i < added; ++i) {
    const auto& s = std::get<ff::delivery::Stream>(out[static_cast<std::size_t>(i) + 1]);
    EXPECT_EQ(s.sender, i % 7 + 1);
    EXPECT_EQ(std::get<float>(s.values.at(0)), static_cast<float>(i));
  }

  // A single message decodes as one; a state too big for any pack is refused, the pack left alone.
  out.clear();
  ASSERT_TRUE(ff::decodeDeliveries(stateOf(3, 1.0f), out, error)) << error;
  EXPECT_EQ(out.size(), 1u);
  // A valid message by itself, as encoded() checks, but larger than a pack may be. Trying it on an
  // empty pack also shows that a refusal leaves no leading byte behind.
  const Bytes big = encoded(ff::delivery::Stream{1, 1001, ff::RpcArgs(ff::MAX_ARGS, std::string(32, 'x'))});
  Bytes empty;
  EXPECT_FALSE(ff::addToStatePack(empty, big));
  EXPECT_TRUE(empty.empty());
}

// A pack is a zero byte, which is no message type, followed by each state with a 16-bit length
// before it. Each case breaks one part of that layout.
TEST(NetCodecPacks, AMalformedPackIsRefusedWhole) {
  const Bytes state = stateOf(2, 1.0f);
  // Yields only the two length bytes, low byte first, so a case can announce a length that differs
  // from what follows.
  auto withLength = [](std::size_t n) {
    return Bytes{static_cast<std::uint8_t>(n & 0xff), static_cast<std::uint8_t>(n >> 8)};
  };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // The last value's float (before the four bytes of the send time) made a NaN, which no state may carry.
  Bytes badState = state;
  // A quiet NaN, low byte first. It overwrites four bytes in place, so the state keeps its size
  // and its announced length stays right; only decoding the state itself can fail.
  const Bytes nan{0x00, 0x00, 0xc0, 0x7f};
  std::copy(nan.begin(), nan.end(), badState.end() - 8);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* says;
  };
  // In the case cut short, the lone 7 is half of a length. Several cases put a good state before
  // the bad part, so a decoder that kept states as it went would be caught. The last one is the
  // zero byte plus MAX_STATE_PACK_BYTES more, one byte over the bound.
  const Case cases[] = {
      {"no states", {0}, "no states"},
      {"a length cut short", join({{0}, withLength(state.size()), state, {7}}), "cut short"},
      {"a state of no bytes", join({{0}, withLength(0)}), "0 bytes"},
      {"a length past the end", join({{0}, withLength(state.size() + 1), state}), "left"},
      {"a call among the states",
       join({{0},
             withLength(state.size()),
             state,
             withLength(encoded(ff::delivery::Call{2, 2001, "RPC_SetHealth", {std::int32_t{3}}}).size()),
             encoded(ff::delivery::Call{2, 2001, "RPC_SetHealth", {std::int32_t{3}}})}),
       "holds a Call"},
      {"a state that does not decode",
       join({{0}, withLength(state.size()), state, withLength(badState.size()), badState}), "Stream"},
      {"longer than a pack may be", join({{0}, Bytes(ff::MAX_STATE_PACK_BYTES, 1)}), "longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ff::RoomDelivery> out{ff::delivery::LeftRoom{}};
    std::string error;
    EXPECT_FALSE(ff::decodeDeliveries(c.bytes, out, error));
    // The entry present beforehand must be the only one left, even where the first state of the
    // pack was good.
    EXPECT_EQ(out.size(), 1u) << "nothing of a refused pack is kept";
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace fftest
