/*
 * Reads colours and entity references from JSON and writes references back as paths. Malformed
 * values are reported through the load context, and a colour is assigned only once all its parts
 * have parsed. References resolve later, so a successful read means only that the path was queued.
 */
#include "engine/core/field_codec.h"

#include "engine/core/entity.h"

namespace eng {
namespace {

bool hexDigit(char c, int& out) {
  if (c >= '0' && c <= '9')
    out = c - '0';
  else if (c >= 'a' && c <= 'f')
    out = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    out = c - 'A' + 10;
  else
    return false;
  return true;
}

}  // namespace

bool FieldCodec<Color>::read(Color& v, const Json& j, LoadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return ctx.fail(expected());
    float parts[4] = {1, 1, 1, 1};
    // i counts digits after the '#': in "#ff8000", i = 2 reads '8' and '0', so parts[1] becomes
    // 128 / 255.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      int hi = 0, lo = 0;
      if (!hexDigit(s[i + 1], hi) || !hexDigit(s[i + 2], lo)) return ctx.fail(expected());
      parts[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    v = {parts[0], parts[1], parts[2], parts[3]};
    return true;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return ctx.fail(expected());
  float parts[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < j.size(); ++i) {
    auto part = dataFloat(j[i], 0.0, 1.0);
    if (!part) return ctx.fail(expected());
    parts[i] = *part;
  }
  v = {parts[0], parts[1], parts[2], parts[3]};
  return true;
}

bool FieldCodec<Ref<Entity>>::read(Ref<Entity>& v, const Json& j, LoadContext& ctx) {
  v.reset();
  if (j.is_null()) return true;
  if (!j.is_string()) return ctx.fail(expected());
  // The callback writes through this address after read has returned, so the field must not move
  // before then.
  Ref<Entity>* slot = &v;
  ctx.deferEntity(j.get<std::string>(), "an entity", [slot](Entity* e) {
    slot->reset(e);
    return e != nullptr;
  });
  return true;
}

Json FieldCodec<Ref<Entity>>::write(const Ref<Entity>& v) { return v ? Json(v->path()) : Json(nullptr); }

}  // namespace eng
