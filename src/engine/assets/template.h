#pragma once
// An object template: a validated JSON entity tree that the world can build copies of.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

class Template {
 public:
  Template(std::string path, std::string file, nlohmann::json root)
      : path_(std::move(path)), file_(std::move(file)), root_(std::move(root)) {}

  /// The resource path it was loaded by ("Quellforms/PlayerController").
  const std::string& path() const { return path_; }
  /// The file it came from, for messages.
  const std::string& file() const { return file_; }
  /// The root entity's JSON object.
  const nlohmann::json& root() const { return root_; }
  /// How many components of the registered type `type` a copy carries, inactive parts included (as the
  /// loader's trial build found them), so a copy can be judged before one is built.
  int componentCount(std::string_view type) const {
    auto it = componentCounts_.find(type);
    return it == componentCounts_.end() ? 0 : it->second;
  }
  /// Set once, by the loader's trial build.
  void setComponentCounts(std::map<std::string, int, std::less<>> counts) { componentCounts_ = std::move(counts); }

  /// True when a copy's root carries a component of exactly type T (known once the template has loaded):
  /// for fields that must name a template of one kind ("a fighter template").
  template <class T>
  bool rootHas() const {
    return std::find(rootTypes_.begin(), rootTypes_.end(), std::type_index(typeid(T))) != rootTypes_.end();
  }
  /// Set by the loader from the trial build, before the template is handed out.
  void setRootTypes(std::vector<std::type_index> types) { rootTypes_ = std::move(types); }

 private:
  std::string path_;
  std::string file_;
  nlohmann::json root_;
  std::vector<std::type_index> rootTypes_;
  std::map<std::string, int, std::less<>> componentCounts_;
};

/// A field that names a template by resource path. Loaded (and validated) with the file that names it.
struct TemplateRef {
  std::string path;
  std::shared_ptr<const Template> tpl;
  explicit operator bool() const { return tpl != nullptr; }
  const Template* operator->() const { return tpl.get(); }
  const Template& operator*() const { return *tpl; }
};

}  // namespace eng

#include "engine/core/field_codec.h"

namespace eng {

template <>
struct FieldCodec<TemplateRef> {
  static std::string expected() { return "a template resource path or null"; }
  static bool read(TemplateRef& v, const Json& j, LoadContext& ctx);
  static Json write(const TemplateRef& v) { return v.path.empty() ? Json(nullptr) : Json(v.path); }
};

}  // namespace eng
