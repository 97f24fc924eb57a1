/*
 * Represents a sound file whose samples are decoded late. load() checks the file and measures a
 * WAV's length, chunk() decodes on first use and keeps the result with a loudness envelope, and
 * peakFrom() reads that envelope. Until chunk() has succeeded the envelope is empty, and
 * peakFrom() falls back to peak_. The codec at the end converts between clips and the paths
 * written in data files.
 */
#include "engine/audio/audio_clip.h"

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/assets/resources.h"
#include "engine/core/log.h"

namespace eng {

namespace {

// `ext` must be lower case with its dot; only the file's side is lowered, so "HIT.WAV" matches
// ".wav".
bool hasExtension(const std::string& file, const char* ext) {
  std::string e = std::filesystem::path(file).extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ext;
}

// Seconds of a WAV file, read through SDL's own loader (no device needed). -1 when it is no valid WAV.
float wavLength(const std::string& file) {
  SDL_AudioSpec wav;
  Uint8* buffer = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(file.c_str(), &wav, &buffer, &bytes)) return -1.0f;
  SDL_FreeWAV(buffer);
  // One frame holds a sample for each channel: 16-bit stereo takes 4 bytes, so 176400 bytes at
  // 44100 Hz are 44100 frames, or one second.
  int frameBytes = (SDL_AUDIO_BITSIZE(wav.format) / 8) * wav.channels;
  if (frameBytes <= 0 || wav.freq <= 0) return -1.0f;
  return static_cast<float>(bytes / static_cast<Uint32>(frameBytes)) / static_cast<float>(wav.freq);
}

/// Seconds of one block of the clip's loudness envelope.
constexpr float PEAK_BLOCK_SECONDS = 0.02f;

// Per block of decoded 16-bit samples, the loudest sample from that block to the end as a share of full
// scale; empty for any other format (the clip then counts as loud as can be throughout).
std::vector<float> tailPeaksOf(const Mix_Chunk& chunk) {
  int rate = 0, channels = 0;
  Uint16 format = 0;
  // Mix_LoadWAV converts samples to the open device's format, so the device's format describes the
  // chunk. A result of 0 means no device is open.
  if (Mix_QuerySpec(&rate, &format, &channels) == 0 || (format != AUDIO_S16LSB && format != AUDIO_S16MSB)) return {};
  const auto* samples = reinterpret_cast<const Sint16*>(chunk.abuf);
  const Uint32 count = chunk.alen / 2;
  // Samples of all channels are interleaved, hence rate times channels: 48000 Hz stereo gives 1920
  // per block. The floor of 1 keeps the divisions below from dividing by zero.
  const auto perBlock = static_cast<Uint32>(std::max(1.0f, PEAK_BLOCK_SECONDS * static_cast<float>(rate * channels)));
  std::vector<float> peaks((count + perBlock - 1) / perBlock, 0.0f);
  for (Uint32 i = 0; i < count; ++i) {
    Sint16 s = samples[i];
    if (format != AUDIO_S16SYS) s = static_cast<Sint16>(SDL_Swap16(static_cast<Uint16>(s)));
    // The negation is done in int because 32768 does not fit a Sint16. That value over 32767 lies
    // just above 1, hence the cap.
    const float level = std::min(1.0f, static_cast<float>(s < 0 ? -static_cast<int>(s) : s) / 32767.0f);
    float& block = peaks[i / perBlock];
    block = std::max(block, level);
  }
  // Runs backwards so each block takes the maximum of all later ones: 0.2, 0.9, 0.1 becomes 0.9,
  // 0.9, 0.1.
  for (std::size_t b = peaks.size(); b-- > 1;) peaks[b - 1] = std::max(peaks[b - 1], peaks[b]);
  return peaks;
}

}  // namespace

AudioClip::AudioClip(std::string file, std::string resourcePath, float length)
    : file_(std::move(file)), resourcePath_(std::move(resourcePath)), length_(length) {
  name_ = std::filesystem::path(file_).stem().string();
}

AudioClip::~AudioClip() {
  if (chunk_) Mix_FreeChunk(chunk_);
}

std::shared_ptr<AudioClip> AudioClip::load(const std::string& file, std::string resourcePath) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    log::warning("audio clip " + file + " cannot be read: no such file");
    return nullptr;
  }
  // Stays 0 for an .ogg file, whose length is not measured here.
  float length = 0.0f;
  if (hasExtension(file, ".wav")) {
    length = wavLength(file);
    if (length < 0.0f) {
      log::warning("audio clip " + file + " is not a readable WAV file: " + SDL_GetError());
      return nullptr;
    }
  } else if (!hasExtension(file, ".ogg")) {
    log::warning("audio clip " + file + " is neither .wav nor .ogg");
    return nullptr;
  }
  return std::shared_ptr<AudioClip>(new AudioClip(file, std::move(resourcePath), length));
}

Mix_Chunk* AudioClip::chunk() const {
  // A failed decode is remembered, so the file is tried once and the warning appears once.
  if (chunk_ || decodeFailed_) return chunk_;
  chunk_ = Mix_LoadWAV(file_.c_str());
  if (chunk_) {
    tailPeaks_ = tailPeaksOf(*chunk_);
    // The first entry covers the whole clip, so it is the overall peak.
    peak_ = tailPeaks_.empty() ? 1.0f : tailPeaks_.front();
  }
  if (!chunk_) {
    decodeFailed_ = true;
    log::warning("audio clip " + file_ + " cannot be decoded: " + Mix_GetError() + "; it plays silently");
  }
  return chunk_;
}

float AudioClip::peakFrom(float seconds) const {
  if (tailPeaks_.empty()) return peak_;
  // Negative times count as the start. 0.05 seconds gives 2.5, which reads block 2; a time past
  // the last block is silent.
  const float block = std::max(0.0f, seconds) / PEAK_BLOCK_SECONDS;
  if (block >= static_cast<float>(tailPeaks_.size())) return 0.0f;
  return tailPeaks_[static_cast<std::size_t>(block)];
}

bool FieldCodec<std::shared_ptr<AudioClip>>::read(std::shared_ptr<AudioClip>& v, const Json& j, LoadContext& ctx) {
  // Cleared first, so null or a failed read leaves no earlier clip behind.
  v.reset();
  if (j.is_null()) return true;
  if (!j.is_string()) return ctx.fail(expected());
  v = ctx.world().audio().loadAudio(j.get<std::string>());
  if (!v) return ctx.fail("an audio clip that exists under sounds/ (\"" + j.get<std::string>() + "\" does not)");
  return true;
}

Json FieldCodec<std::shared_ptr<AudioClip>>::write(const std::shared_ptr<AudioClip>& v) {
  if (!v) return nullptr;
  // A clip without a resource path is written as its file name instead.
  return v->resourcePath().empty() ? Json(v->file()) : Json(v->resourcePath());
}

}  // namespace eng
