// The room protocol's bytes: one list of fields per message, walked by a writer and by a checked reader.

#include "net/room_codec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

namespace ff {

namespace {

/// View ids travel from 1 (scene objects) to the end of the last participant's range.
constexpr std::int64_t MAX_VIEW_ID = static_cast<std::int64_t>(MAX_ACTOR + 1) * VIEW_IDS_PER_ACTOR - 1;

/// Accepts well-formed UTF-8 only (no overlong forms, no surrogates, nothing above U+10FFFF).
bool validUtf8(const std::string& s) {
  // Decodes one character per turn: the lead byte gives the number of continuation bytes and the
  // top bits, and each continuation byte adds six more. 0xC3 0xA9 starts with 3 and becomes (3 <<
  // 6) | 0x29, which is 0xE9.
  std::size_t i = 0, n = s.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == 0) return false;  // no embedded NULs: names end up in C strings of logs and files
      ++i;
      continue;
    }
    int extra = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra and has to lie inside the string: a lone 0xC3
    // gives 0 + 1 >= 1 and is refused before the loop reads past the end.
    if (i + extra >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Indexed by the number of continuation bytes: the smallest code point that needs that length.
    // 0xC0 0xAF decodes to 0x2F, below 0x80, and is refused, so a character has a single spelling.
    static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

/// Writes fields; refuses values out of bounds (sticky: the first problem is kept).
class Writer {
 public:
  // Bytes are still appended after a failure; encode looks at the error first and then discards
  // them.
  std::vector<std::uint8_t> out;
  std::string error;

  void fail(const char* field, const std::string& why) {
    if (error.empty()) error = std::string(field) + ": " + why;
  }
  void byte(std::uint8_t v) { out.push_back(v); }
  // Lowest byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
  // Reader::raw32 and streamView put it together the same way.
  void raw32(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }

  // The bounds are 64 bits wide so that limits up to the whole int32 range can be passed and
  // compared without overflow. The value is taken by reference to match Reader, which fills it in;
  // the writer leaves it alone.
  void integer(const char* field, std::int32_t& v, std::int64_t lo, std::int64_t hi) {
    if (v < lo || v > hi) fail(field, "expected " + std::to_string(lo) + " to " + std::to_string(hi));
    raw32(static_cast<std::uint32_t>(v));
  }
  void boolean(const char*, bool& v) { byte(v ? 1 : 0); }
  template <class E>
  void enumeration(const char* field, E& v, int lo, int hi) {
    auto n = static_cast<int>(v);
    if (n < lo || n > hi) fail(field, "unknown value");
    byte(static_cast<std::uint8_t>(n));
  }
  void small(const char*, std::uint8_t& v) { byte(v); }
  // The float travels as its bit pattern, so the reader gets back exactly the value written.
  // Infinities and NaN are refused on both sides.
  void number(const char* field, float& v) {
    if (!std::isfinite(v)) fail(field, "expected a finite number");
    raw32(std::bit_cast<std::uint32_t>(v));
  }
  void vec2(const char* field, eng::Vec2& v) {
    number(field, v.x);
    number(field, v.y);
  }
  // When the text is too long, length finds that too, but fail keeps the first message, the one
  // that speaks of bytes.
  void text(const char* field, std::string& v, std::size_t maxBytes) {
    if (v.size() > maxBytes) fail(field, "longer than " + std::to_string(maxBytes) + " bytes");
    if (!validUtf8(v)) fail(field, "expected UTF-8 text");
    length(field, v.size(), maxBytes);
    out.insert(out.end(), v.begin(), v.end());
  }
  // Two bytes, low one first: 300 goes out as 2C 01. A count that does not fit in them would be
  // cut, which is why a maximum has to stay at or below 65535.
  void length(const char* field, std::size_t n, std::size_t max) {
    if (n > max) fail(field, "more than " + std::to_string(max));
    byte(static_cast<std::uint8_t>(n & 0xFF));
    byte(static_cast<std::uint8_t>((n >> 8) & 0xFF));
  }
  template <class T, class F>
  void list(const char* field, std::vector<T>& items, std::size_t max, F&& each) {
    length(field, items.size(), max);
    for (T& item : items) each(item);
  }
  template <class K, class V, class F>
  void map(const char* field, std::map<K, V>& items, std::size_t max, F&& each) {
    length(field, items.size(), max);
    // Map keys are const while the shared field code takes a plain reference, hence the copy. The
    // map's sorted order makes equal maps give equal bytes.
    for (auto& [key, value] : items) {
      K k = key;
      each(k, value);
    }
  }
  void arg(const char* field, RpcArg& a) {
    // The tag is the variant's index, and the cases 0 to 4 in Reader::arg repeat that order: bool,
    // integer, float, string, Vec2. A type moved or added in RpcArg has to be matched there and in
    // the branches below.
    byte(static_cast<std::uint8_t>(a.index()));
    std::visit(
        [&](auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) boolean(field, v);
          if constexpr (std::is_same_v<T, std::int32_t>) integer(field, v, INT32_MIN, INT32_MAX);
          if constexpr (std::is_same_v<T, float>) number(field, v);
          if constexpr (std::is_same_v<T, std::string>) text(field, v, MAX_STRING_ARG_BYTES);
          if constexpr (std::is_same_v<T, eng::Vec2>) vec2(field, v);
        },
        a);
  }
};

/// Reads fields; the first problem is kept and every later read yields nothing.
class Reader {
 public:
  // Keeps a view of the bytes, not a copy, so they have to outlive the reader.
  explicit Reader(std::span<const std::uint8_t> bytes) : in_(bytes) {}
  std::string error;

  bool atEnd() const { return at_ == in_.size(); }
  void fail(const char* field, const std::string& why) {
    if (error.empty()) error = std::string(field) + ": " + why;
  }
  // Checks without moving on; the caller advances at_ after it succeeds. Since at_ stays at or
  // below the size, the subtraction cannot wrap, whereas at_ + n could for a huge n.
  bool take(std::size_t n, const char* field) {
    if (!error.empty()) return false;
    if (in_.size() - at_ < n) {
      fail(field, "message ends early");
      return false;
    }
    return true;
  }
  std::uint8_t byte(const char* field) {
    if (!take(1, field)) return 0;
    return in_[at_++];
  }
  std::uint32_t raw32(const char* field) {
    if (!take(4, field)) return 0;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(in_[at_++]) << (8 * k);
    return v;
  }

  // The raw bits are read as signed, so FF FF FF FF is -1 and then meets the bounds. On failure
  // the target keeps its old value, as it does in boolean, enumeration and number.
  void integer(const char* field, std::int32_t& v, std::int64_t lo, std::int64_t hi) {
    auto n = static_cast<std::int32_t>(raw32(field));
    if (!error.empty()) return;
    if (n < lo || n > hi) return fail(field, "expected " + std::to_string(lo) + " to " + std::to_string(hi));
    v = n;
  }
  // Bytes from 2 up are refused, so true has a single encoding.
  void boolean(const char* field, bool& v) {
    std::uint8_t b = byte(field);
    if (!error.empty()) return;
    if (b > 1) return fail(field, "expected 0 or 1");
    v = b == 1;
  }
  template <class E>
  void enumeration(const char* field, E& v, int lo, int hi) {
    int n = byte(field);
    if (!error.empty()) return;
    if (n < lo || n > hi) return fail(field, "unknown value");
    v = static_cast<E>(n);
  }
  // The full range 0 to 255 passes here, with no narrower bound; a failed read stores 0.
  void small(const char* field, std::uint8_t& v) { v = byte(field); }
  void number(const char* field, float& v) {
    float f = std::bit_cast<float>(raw32(field));
    if (!error.empty()) return;
    if (!std::isfinite(f)) return fail(field, "expected a finite number");
    v = f;
  }
  void vec2(const char* field, eng::Vec2& v) {
    number(field, v.x);
    number(field, v.y);
  }
  // Returns 0 after a failure, so that the loops in list and map do not start on a count that was
  // refused.
  std::size_t length(const char* field, std::size_t max) {
    std::size_t n = byte(field);
    n |= static_cast<std::size_t>(byte(field)) << 8;
    if (!error.empty()) return 0;
    if (n > max) {
      fail(field, "more than " + std::to_string(max));
      return 0;
    }
    return n;
  }
  // If length failed, the error it set makes take refuse as well, so v is left alone. Text that is
  // not UTF-8 does reach v, but decode drops the whole message once an error is set.
  void text(const char* field, std::string& v, std::size_t maxBytes) {
    std::size_t n = length(field, maxBytes);
    if (!take(n, field)) return;
    v.assign(reinterpret_cast<const char*>(in_.data() + at_), n);
    at_ += n;
    if (!validUtf8(v)) fail(field, "expected UTF-8 text");
  }
  template <class T, class F>
  void list(const char* field, std::vector<T>& items, std::size_t max, F&& each) {
    // Elements are added one at a time as their bytes are read, and the loop ends at the first
    // error, so a large count in a short message does not allocate room for elements that are not
    // there.
    std::size_t n = length(field, max);
    items.clear();
    for (std::size_t i = 0; i < n && error.empty(); ++i) each(items.emplace_back());
  }
  // Key and value are read into locals and inserted once both are whole. emplace would quietly
  // keep the first of two equal keys, so a repeat is refused instead.
  template <class K, class V, class F>
  void map(const char* field, std::map<K, V>& items, std::size_t max, F&& each) {
    std::size_t n = length(field, max);
    items.clear();
    for (std::size_t i = 0; i < n && error.empty(); ++i) {
      K key{};
      V value{};
      each(key, value);
      if (!error.empty()) return;
      if (!items.emplace(std::move(key), value).second) return fail(field, "a key appears twice");
    }
  }
  // emplace switches the variant to the type the tag names and returns a reference to the fresh
  // value, which the matching read then fills.
  void arg(const char* field, RpcArg& a) {
    std::uint8_t tag = byte(field);
    if (!error.empty()) return;
    switch (tag) {
      case 0:
        boolean(field, a.emplace<bool>());
        return;
      case 1:
        integer(field, a.emplace<std::int32_t>(), INT32_MIN, INT32_MAX);
        return;
      case 2:
        number(field, a.emplace<float>());
        return;
      case 3:
        text(field, a.emplace<std::string>(), MAX_STRING_ARG_BYTES);
        return;
      case 4:
        vec2(field, a.emplace<eng::Vec2>());
        return;
      default:
        fail(field, "unknown argument type");
    }
  }

 private:
  // at_ grows only after take has found enough bytes, so it does not pass the end of in_.
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

// --- The fields of every message, in wire order. ------------------------------------------------------

template <class V>
void args(V& v, const char* field, RpcArgs& a) {
  // V is Writer or Reader. Both offer the same calls, so one statement here writes the field in
  // one direction and reads and checks it in the other, and the two cannot drift apart.
  v.list(field, a, MAX_ARGS, [&](RpcArg& x) { v.arg(field, x); });
}
template <class V>
void properties(V& v, const char* field, PlayerProperties& p) {
  v.map(field, p, MAX_PROPERTIES, [&](std::string& key, std::int32_t& value) {
    v.text(field, key, MAX_PROPERTY_KEY_BYTES);
    v.integer(field, value, INT32_MIN, INT32_MAX);
  });
}
// Ids start at 1, which leaves 0 free for streamView to mean that there is no view.
template <class V>
void viewId(V& v, const char* field, std::int32_t& id) {
  v.integer(field, id, 1, MAX_VIEW_ID);
}
template <class V>
void actor(V& v, const char* field, std::int32_t& a) {
  v.integer(field, a, 1, MAX_ACTOR);
}
template <class V>
void participant(V& v, Participant& p) {
  actor(v, "participant.actor", p.actor);
  v.text("participant.nickname", p.nickname, MAX_NAME_BYTES);
  properties(v, "participant.properties", p.properties);
  v.boolean("participant.isHost", p.isHost);
  v.boolean("participant.dropped", p.dropped);
}

// From here on there is one overload per message type, chosen by the type of m. The order of the
// statements is the order on the wire: to move, add or drop one changes the protocol for both
// sides. Field names appear in error texts and are not sent.
template <class V>
void fields(V& v, request::Connect& m) {
  v.text("gameVersion", m.gameVersion, MAX_NAME_BYTES);
  v.text("rejoinToken", m.rejoinToken, MAX_REJOIN_TOKEN_BYTES);
}
// Without fields the message is its type byte alone; decode refuses further bytes.
template <class V>
void fields(V&, request::Disconnect&) {}
template <class V>
void fields(V& v, request::JoinRandom& m) {
  v.text("nickname", m.nickname, MAX_NAME_BYTES);
  properties(v, "properties", m.properties);
}
template <class V>
void fields(V& v, request::CreateRoom& m) {
  v.small("options.maxPlayers", m.options.maxPlayers);
  v.boolean("options.isVisible", m.options.isVisible);
  v.boolean("options.isOpen", m.options.isOpen);
  v.boolean("options.cleanupOnLeave", m.options.cleanupOnLeave);
  v.text("nickname", m.nickname, MAX_NAME_BYTES);
  properties(v, "properties", m.properties);
}
template <class V>
void fields(V&, request::LeaveRoom&) {}
template <class V>
void fields(V& v, request::SetNickname& m) {
  v.text("nickname", m.nickname, MAX_NAME_BYTES);
}
template <class V>
void fields(V& v, request::SetProperties& m) {
  properties(v, "changes", m.changes);
  v.boolean("clearFirst", m.clearFirst);
}
template <class V>
void fields(V& v, request::LoadLevel& m) {
  v.text("name", m.name, MAX_PATH_BYTES);
}
// The lower bound of firstViewId is VIEW_IDS_PER_ACTOR, not 1, so the ids below it, which belong
// to scene objects, cannot be claimed by a spawn.
template <class V>
void fields(V& v, request::Spawn& m) {
  v.text("path", m.path, MAX_PATH_BYTES);
  v.vec2("position", m.position);
  args(v, "data", m.data);
  v.integer("firstViewId", m.firstViewId, VIEW_IDS_PER_ACTOR, MAX_VIEW_ID);
  v.integer("viewCount", m.viewCount, 1, MAX_VIEWS_PER_SPAWN);
}
template <class V>
void fields(V& v, request::Destroy& m) {
  viewId(v, "viewId", m.viewId);
}
template <class V>
void fields(V& v, request::Call& m) {
  viewId(v, "viewId", m.viewId);
  v.text("method", m.method, MAX_PATH_BYTES);
  args(v, "args", m.args);
}
template <class V>
void fields(V& v, request::Stream& m) {
  viewId(v, "viewId", m.viewId);
  args(v, "values", m.values);
  v.integer("sentMs", m.sentMs, 0, MAX_STREAM_SENT_MS);
}

template <class V>
void fields(V& v, request::HandOver& m) {
  actor(v, "actor", m.actor);
  args(v, "state", m.state);
}
template <class V>
void fields(V& v, delivery::Connected& m) {
  v.text("token", m.token, MAX_REJOIN_TOKEN_BYTES);
  v.boolean("rejoined", m.rejoined);
}
// The code travels as one byte, and the bounds 1 to 4 are written out here and in
// CreateRoomFailed: a new enumerator outside them would be refused by writer and reader alike
// until both are widened.
template <class V>
void fields(V& v, delivery::JoinRandomFailed& m) {
  v.enumeration("code", m.code, 1, 4);
  v.text("message", m.message, MAX_MESSAGE_TEXT_BYTES);
}
template <class V>
void fields(V& v, delivery::CreateRoomFailed& m) {
  v.enumeration("code", m.code, 1, 4);
  v.text("message", m.message, MAX_MESSAGE_TEXT_BYTES);
}
// The room's own fields come first, then the local actor, then the participants as a counted list
// whose elements use the same field list as ParticipantEntered.
template <class V>
void fields(V& v, delivery::JoinedRoom& m) {
  v.text("room.name", m.room.name, MAX_NAME_BYTES);
  v.integer("room.maxPlayers", m.room.maxPlayers, 1, MAX_ROOM_PLAYERS);
  actor(v, "room.hostActor", m.room.hostActor);
  v.text("room.level", m.room.level, MAX_PATH_BYTES);
  actor(v, "localActor", m.localActor);
  v.list("participants", m.participants, MAX_ROOM_PLAYERS, [&](Participant& p) { participant(v, p); });
}
template <class V>
void fields(V& v, delivery::ParticipantEntered& m) {
  participant(v, m.participant);
}
template <class V>
void fields(V& v, delivery::ParticipantLeft& m) {
  actor(v, "actor", m.actor);
}
template <class V>
void fields(V& v, delivery::HostChanged& m) {
  actor(v, "actor", m.actor);
}
template <class V>
void fields(V& v, delivery::ParticipantUpdated& m) {
  actor(v, "actor", m.actor);
  v.text("nickname", m.nickname, MAX_NAME_BYTES);
  properties(v, "properties", m.properties);
}
template <class V>
void fields(V& v, delivery::LevelLoad& m) {
  actor(v, "sender", m.sender);
  v.text("name", m.name, MAX_PATH_BYTES);
}
// The sender goes in front and the request's own field list follows, so a change to the fields of
// a spawn request changes this delivery too.
template <class V>
void fields(V& v, delivery::Spawn& m) {
  actor(v, "sender", m.sender);
  fields(v, m.spawn);
}
template <class V>
void fields(V& v, delivery::Destroy& m) {
  actor(v, "sender", m.sender);
  viewId(v, "viewId", m.viewId);
}
template <class V>
void fields(V& v, delivery::Call& m) {
  actor(v, "sender", m.sender);
  viewId(v, "viewId", m.viewId);
  v.text("method", m.method, MAX_PATH_BYTES);
  args(v, "args", m.args);
}
// The sender and then the view have to stay the first two fields: streamView reads the view at a
// fixed offset without decoding the message.
template <class V>
void fields(V& v, delivery::Stream& m) {
  actor(v, "sender", m.sender);
  viewId(v, "viewId", m.viewId);
  args(v, "values", m.values);
  v.integer("sentMs", m.sentMs, 0, MAX_STREAM_SENT_MS);
}
template <class V>
void fields(V&, delivery::LeftRoom&) {}
template <class V>
void fields(V& v, delivery::Disconnected& m) {
  v.enumeration("cause", m.cause, 0, 4);
}
template <class V>
void fields(V& v, delivery::Redirect& m) {
  v.text("host", m.host, MAX_REDIRECT_HOST_BYTES);
  v.integer("port", m.port, 1, 65535);
}
template <class V>
void fields(V& v, delivery::ParticipantDropped& m) {
  actor(v, "actor", m.actor);
}
template <class V>
void fields(V& v, delivery::ParticipantReturned& m) {
  actor(v, "actor", m.actor);
}
template <class V>
void fields(V& v, delivery::HandedOver& m) {
  actor(v, "actor", m.actor);
  args(v, "state", m.state);
}

// --- Names ------------------------------------------------------------------------------------------------

constexpr const char* REQUEST_NAMES[] = {"Connect",   "Disconnect",  "JoinRandom",    "CreateRoom",
                                         "LeaveRoom", "SetNickname", "SetProperties", "LoadLevel",
                                         "Spawn",     "Destroy",     "Call",          "Stream",
                                         "HandOver"};
// Looked up by the variant's index, so the order has to be that of the alternatives in
// RoomDelivery, as the list above follows RoomRequest.
constexpr const char* DELIVERY_NAMES[] = {"Connected",
                                          "JoinRandomFailed",
                                          "CreateRoomFailed",
                                          "JoinedRoom",
                                          "ParticipantEntered",
                                          "ParticipantLeft",
                                          "HostChanged",
                                          "ParticipantUpdated",
                                          "LevelLoad",
                                          "Spawn",
                                          "Destroy",
                                          "Call",
                                          "Stream",
                                          "LeftRoom",
                                          "Disconnected",
                                          "Redirect",
                                          "ParticipantDropped",
                                          "ParticipantReturned",
                                          "HandedOver"};
// These catch a missing or surplus name at compile time, but not two names in the wrong order.
static_assert(std::size(REQUEST_NAMES) == std::variant_size_v<RoomRequest>);
static_assert(std::size(DELIVERY_NAMES) == std::variant_size_v<RoomDelivery>);

// --- Whole messages ---------------------------------------------------------------------------------------

template <class Variant>
std::optional<std::vector<std::uint8_t>> encode(const Variant& message, const char* const* names, std::string& error) {
  Writer w;
  // The type byte is the index plus one, which keeps 0 free to mark a state pack. Reordering the
  // variant's alternatives therefore renumbers the messages on the wire.
  w.byte(static_cast<std::uint8_t>(message.index() + 1));
  // The writer reads the fields only; the one field list takes them by reference for both directions.
  std::visit([&](const auto& m) { fields(w, const_cast<std::decay_t<decltype(m)>&>(m)); }, message);
  // The type byte counts toward the limit. An earlier field error takes precedence, since it says
  // more about what is wrong.
  if (w.error.empty() && w.out.size() > MAX_MESSAGE_BYTES)
    w.error = "longer than " + std::to_string(MAX_MESSAGE_BYTES) + " bytes";
  if (!w.error.empty()) {
    error = std::string(names[message.index()]) + " " + w.error;
    return std::nullopt;
  }
  return std::move(w.out);
}

template <class Variant, std::size_t... I>
void decodeAlternative(std::size_t index, Reader& r, std::optional<Variant>& out, std::index_sequence<I...>) {
  (
      [&] {
        if (index != I) return;
        std::variant_alternative_t<I, Variant> m;
        fields(r, m);
        out.emplace(std::move(m));
      }(),
      ...);
}

template <class Variant>
std::optional<Variant> decode(std::span<const std::uint8_t> bytes, const char* const* names, std::string& error) {
  if (bytes.empty()) {
    error = "empty message";
    return std::nullopt;
  }
  if (bytes.size() > MAX_MESSAGE_BYTES) {
    error = "message longer than " + std::to_string(MAX_MESSAGE_BYTES) + " bytes";
    return std::nullopt;
  }
  // Type 0 is refused here, so a state pack cannot pass as a single message, nor be nested inside
  // another pack.
  std::size_t type = bytes[0];
  if (type == 0 || type > std::variant_size_v<Variant>) {
    error = "unknown message type " + std::to_string(type);
    return std::nullopt;
  }
  Reader r(bytes.subspan(1));
  std::optional<Variant> out;
  decodeAlternative<Variant>(type - 1, r, out, std::make_index_sequence<std::variant_size_v<Variant>>{});
  // A message has to be used up exactly. Bytes left over mean that the two sides disagree about
  // the fields, even if each one read so far was within its bounds.
  if (r.error.empty() && !r.atEnd()) r.error = "bytes left over after the last field";
  if (!r.error.empty()) {
    error = std::string(names[type - 1]) + " " + r.error;
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeRequest(const RoomRequest& request, std::string& error) {
  return encode(request, REQUEST_NAMES, error);
}
std::optional<std::vector<std::uint8_t>> encodeDelivery(const RoomDelivery& delivery, std::string& error) {
  return encode(delivery, DELIVERY_NAMES, error);
}
std::optional<RoomRequest> decodeRequest(std::span<const std::uint8_t> bytes, std::string& error) {
  return decode<RoomRequest>(bytes, REQUEST_NAMES, error);
}
std::optional<RoomDelivery> decodeDelivery(std::span<const std::uint8_t> bytes, std::string& error) {
  return decode<RoomDelivery>(bytes, DELIVERY_NAMES, error);
}

// Appends one encoded Stream delivery as a two-byte length and its bytes, with a leading 0 when
// the pack is new. Two streams of 20 bytes give 1 + 22 + 22 = 45. When it would not fit, the pack
// is left as it was, so the caller can send it and start another. What the bytes hold is not
// checked here; decodeDeliveries refuses a pack with an empty state or another kind of message.
bool addToStatePack(std::vector<std::uint8_t>& pack, std::span<const std::uint8_t> encodedStream) {
  const std::size_t start = pack.empty() ? 1 : pack.size();
  if (encodedStream.size() > 0xffff || start + 2 + encodedStream.size() > MAX_STATE_PACK_BYTES) return false;
  if (pack.empty()) pack.push_back(0);
  pack.push_back(static_cast<std::uint8_t>(encodedStream.size() & 0xff));
  pack.push_back(static_cast<std::uint8_t>(encodedStream.size() >> 8));
  pack.insert(pack.end(), encodedStream.begin(), encodedStream.end());
  return true;
}

// Takes either a single delivery or a state pack, told apart by the first byte, and appends to out
// without clearing it. Empty input goes down the single path, where decode names the error.
bool decodeDeliveries(std::span<const std::uint8_t> bytes, std::vector<RoomDelivery>& out, std::string& error) {
  if (bytes.empty() || bytes[0] != 0) {
    auto one = decodeDelivery(bytes, error);
    if (!one) return false;
    out.push_back(std::move(*one));
    return true;
  }
  if (bytes.size() > MAX_STATE_PACK_BYTES) {
    error = "state pack longer than " + std::to_string(MAX_STATE_PACK_BYTES) + " bytes";
    return false;
  }
  // A pack counts as a whole: when one state is bad, refuse cuts out back to this size, so the
  // good ones before it are dropped as well and earlier contents stay.
  const std::size_t before = out.size();
  auto refuse = [&](std::string why) {
    out.resize(before);
    error = "state pack: " + std::move(why);
    return false;
  };
  std::span<const std::uint8_t> rest = bytes.subspan(1);
  if (rest.empty()) return refuse("no states");
  while (!rest.empty()) {
    if (rest.size() < 2) return refuse("a length cut short");
    const std::size_t length = rest[0] | (static_cast<std::size_t>(rest[1]) << 8);
    rest = rest.subspan(2);
    // rest now begins after the length bytes, so a length may be at most what is left: with 10
    // bytes remaining, 10 is taken and 11 refused.
    if (length == 0 || length > rest.size())
      return refuse("a state of " + std::to_string(length) + " bytes, " + std::to_string(rest.size()) + " left");
    std::string why;
    auto d = decodeDelivery(rest.first(length), why);
    if (!d) return refuse(why);
    // Streams alone may travel in a pack; another kind of delivery is refused even if it decodes.
    if (!std::holds_alternative<delivery::Stream>(*d)) return refuse(std::string("holds a ") + deliveryName(*d));
    out.push_back(std::move(*d));
    rest = rest.subspan(length);
  }
  return true;
}

const char* requestName(const RoomRequest& request) { return REQUEST_NAMES[request.index()]; }
const char* deliveryName(const RoomDelivery& delivery) { return DELIVERY_NAMES[delivery.index()]; }

namespace {

/// A Stream delivery's type byte, then its sender, then its view (the field order above).
constexpr std::size_t STREAM_VIEW_AT = 1 + sizeof(std::int32_t);
// Worked out from the variant once, on the first call, so that it follows when alternatives are
// added or moved.
std::uint8_t streamType() {
  static const auto type = static_cast<std::uint8_t>(RoomDelivery(std::in_place_type<delivery::Stream>).index() + 1);
  return type;
}

}  // namespace

// Peeks at the view without decoding the rest. The type byte and the sender take 5 bytes, so the
// view lies at 5 to 8 and at least 9 bytes are needed. Input that is shorter or of another type
// gives 0, which is no view id.
std::int32_t streamView(std::span<const std::uint8_t> encodedStream) {
  if (encodedStream.size() < STREAM_VIEW_AT + sizeof(std::int32_t) || encodedStream[0] != streamType()) return 0;
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < sizeof v; ++k)
    v |= static_cast<std::uint32_t>(encodedStream[STREAM_VIEW_AT + k]) << (8 * k);
  return static_cast<std::int32_t>(v);
}

// Cuts a packet into its encoded streams without decoding them. The spans put into out point into
// bytes, which has to outlive them. A lone stream counts as a packet of one.
bool splitStates(std::span<const std::uint8_t> bytes, std::vector<std::span<const std::uint8_t>>& out) {
  if (bytes.empty()) return false;
  if (bytes[0] != 0) {
    if (streamView(bytes) == 0) return false;
    out.push_back(bytes);
    return true;
  }
  const std::size_t before = out.size();
  // Success is reported from inside the loop, when a state ends exactly at the end of the packet.
  // A cut length, a state that runs over or one without a view breaks out to the rollback below,
  // and so does a length of 0, since streamView gives 0 for an empty span. A pack of the marker
  // alone does not enter the loop.
  for (std::size_t at = 1; at < bytes.size();) {
    if (bytes.size() - at < 2) break;
    const std::size_t length = bytes[at] | (static_cast<std::size_t>(bytes[at + 1]) << 8);
    at += 2;
    if (length > bytes.size() - at || streamView(bytes.subspan(at, length)) == 0) break;
    out.push_back(bytes.subspan(at, length));
    at += length;
    if (at == bytes.size()) return true;
  }
  out.resize(before);
  return false;
}

// Streams are the one kind of message, in either direction, that counts as unreliable.
bool isUnreliable(const RoomRequest& request) { return std::holds_alternative<request::Stream>(request); }
bool isUnreliable(const RoomDelivery& delivery) { return std::holds_alternative<delivery::Stream>(delivery); }

}  // namespace ff
