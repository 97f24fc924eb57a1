#pragma once
// A sound loaded from a WAV or OGG file. Clips are shared (std::shared_ptr) by every source and list
// that holds them; the samples are decoded for the sound device the first time they are played.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/field_codec.h"

struct Mix_Chunk;

namespace eng {

class AudioClip {
 public:
  /// Reads `file` (WAV or OGG). nullptr after logging one line when it cannot be read. `resourcePath`
  /// is how data names the clip ("Music/BodyHits/Hit1"); it is kept for messages and saving.
  static std::shared_ptr<AudioClip> load(const std::string& file, std::string resourcePath = {});
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  /// The file name without folder and extension ("Hit1").
  const std::string& name() const { return name_; }
  const std::string& file() const { return file_; }
  const std::string& resourcePath() const { return resourcePath_; }
  /// Seconds; 0 when it cannot be known without a sound device (OGG files while silent).
  float length() const { return length_; }

  /// The samples in the open device's format, decoded on first call; nullptr when decoding failed
  /// (logged once). Only the audio system calls this, and only while it has the device open.
  Mix_Chunk* chunk() const;
  /// The loudest sample's share of full scale once decoded for the device (1 before, or when the
  /// device's format is not one it can read): the mixer's budget counts each voice by it.
  float peak() const { return peak_; }
  /// The loudest sample from `seconds` into the clip to its end (0 past it): a struck sound that has
  /// rung down takes less of the mix. The whole peak until decoded.
  float peakFrom(float seconds) const;

 private:
  AudioClip(std::string file, std::string resourcePath, float length);

  std::string file_;
  std::string resourcePath_;
  std::string name_;
  float length_ = 0.0f;
  mutable Mix_Chunk* chunk_ = nullptr;
  mutable bool decodeFailed_ = false;
  mutable float peak_ = 1.0f;
  mutable std::vector<float> tailPeaks_;  // per PEAK_BLOCK_SECONDS block: the loudest sample from it on
};

/// Data names a clip by resource path under assets/sounds ("Music/BoneBreak/Crack"), or null.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
  static std::string expected() { return "an audio clip resource path (under sounds/) or null"; }
  static bool read(std::shared_ptr<AudioClip>& v, const Json& j, LoadContext& ctx);
  static Json write(const std::shared_ptr<AudioClip>& v);
};

}  // namespace eng
