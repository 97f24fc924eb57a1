#pragma once
// Data records: plain structs of tuning values kept in files of their own (assets/data/<path>.json) and
// shared by reference by every component that names the same path. A record type describes its fields
// once by specialising RecordSchema:
//
//   template <> struct eng::RecordSchema<Movement> {
//     static constexpr const char* NAME = "Movement";
//     static void describe(RecordFields<Movement>& f) { f.field("jumpDelay", &Movement::jumpDelay); }
//   };
//
// A component field `std::shared_ptr<Movement>` then reads a resource path (the shared record), an
// inline object (a record of its own), or null.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/field_codec.h"

namespace eng {

template <class T>
struct RecordSchema;

struct RecordField {
  std::string name;
  std::function<bool(void* record, const Json& value, LoadContext& ctx)> read;
};

template <class T>
class RecordFields {
 public:
  template <class M>
  RecordFields& field(std::string name, M T::*member) {
    fields_.push_back({std::move(name), [member](void* record, const Json& value, LoadContext& ctx) {
                         return FieldCodec<M>::read(static_cast<T*>(record)->*member, value, ctx);
                       }});
    return *this;
  }
  /// A numeric field whose values must also lie in `range` (see Range).
  template <class M>
  RecordFields& field(std::string name, M T::*member, Range range) {
    fields_.push_back({std::move(name), [member, range](void* record, const Json& value, LoadContext& ctx) {
                         return readInRange(static_cast<T*>(record)->*member, value, ctx, range);
                       }});
    return *this;
  }
  const std::vector<RecordField>& fields() const { return fields_; }

 private:
  std::vector<RecordField> fields_;
};

/// What the loader needs to know of a record type, without its C++ type.
struct RecordType {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  std::vector<RecordField> fields;
  std::function<std::shared_ptr<void>()> create;
};

template <class T>
const RecordType& recordType() {
  static const RecordType type = [] {
    RecordFields<T> fields;
    RecordSchema<T>::describe(fields);
    return RecordType{RecordSchema<T>::NAME, std::type_index(typeid(T)), fields.fields(),
                      [] { return std::static_pointer_cast<void>(std::make_shared<T>()); }};
  }();
  return type;
}

/// Sets the fields of `record` from a JSON object, refusing unknown keys; errors go to `ctx`.
bool readRecordObject(const RecordType& type, void* record, const Json& j, LoadContext& ctx);

/// Loads (or returns the cached) record of this type at assets/data/<path>.json through the context's
/// resources; nullptr after recording the error on `ctx`.
std::shared_ptr<void> loadSharedRecord(const RecordType& type, const std::string& path, LoadContext& ctx);

template <class T>
struct FieldCodec<std::shared_ptr<T>, std::void_t<decltype(RecordSchema<T>::NAME)>> {
  static std::string expected() {
    return std::string("a ") + RecordSchema<T>::NAME + " record: a data path, an object of its fields, or null";
  }
  static bool read(std::shared_ptr<T>& v, const Json& j, LoadContext& ctx) {
    v.reset();
    if (j.is_null()) return true;
    if (j.is_string()) {
      auto shared = loadSharedRecord(recordType<T>(), j.get<std::string>(), ctx);
      if (!shared) return false;
      v = std::static_pointer_cast<T>(shared);
      return true;
    }
    if (!j.is_object()) return ctx.fail(expected());
    auto own = std::make_shared<T>();
    if (!readRecordObject(recordType<T>(), own.get(), j, ctx)) return false;
    v = std::move(own);
    return true;
  }
  static Json write(const std::shared_ptr<T>& v) { return v ? Json(RecordSchema<T>::NAME) : Json(nullptr); }
};

}  // namespace eng
