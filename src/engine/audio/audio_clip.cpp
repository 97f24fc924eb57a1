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
  int frameBytes = (SDL_AUDIO_BITSIZE(wav.format) / 8) * wav.channels;
  if (frameBytes <= 0 || wav.freq <= 0) return -1.0f;
  return static_cast<float>(bytes / static_cast<Uint32>(frameBytes)) / static_cast<float>(wav.freq);
}

// The loudest sample of decoded 16-bit samples as a share of full scale; 1 for any other format.
float peakOf(const Mix_Chunk& chunk) {
  Uint16 format = 0;
  if (Mix_QuerySpec(nullptr, &format, nullptr) == 0 || (format != AUDIO_S16LSB && format != AUDIO_S16MSB)) return 1.0f;
  const auto* samples = reinterpret_cast<const Sint16*>(chunk.abuf);
  int loudest = 0;
  for (Uint32 i = 0; i < chunk.alen / 2; ++i) {
    Sint16 s = samples[i];
    if (format != AUDIO_S16SYS) s = static_cast<Sint16>(SDL_Swap16(static_cast<Uint16>(s)));
    loudest = std::max(loudest, s < 0 ? -static_cast<int>(s) : static_cast<int>(s));
  }
  return std::min(1.0f, static_cast<float>(loudest) / 32767.0f);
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
  if (chunk_ || decodeFailed_) return chunk_;
  chunk_ = Mix_LoadWAV(file_.c_str());
  if (chunk_) peak_ = peakOf(*chunk_);
  if (!chunk_) {
    decodeFailed_ = true;
    log::warning("audio clip " + file_ + " cannot be decoded: " + Mix_GetError() + "; it plays silently");
  }
  return chunk_;
}

bool FieldCodec<std::shared_ptr<AudioClip>>::read(std::shared_ptr<AudioClip>& v, const Json& j, LoadContext& ctx) {
  v.reset();
  if (j.is_null()) return true;
  if (!j.is_string()) return ctx.fail(expected());
  v = ctx.world().audio().loadAudio(j.get<std::string>());
  if (!v) return ctx.fail("an audio clip that exists under sounds/ (\"" + j.get<std::string>() + "\" does not)");
  return true;
}

Json FieldCodec<std::shared_ptr<AudioClip>>::write(const std::shared_ptr<AudioClip>& v) {
  if (!v) return nullptr;
  return v->resourcePath().empty() ? Json(v->file()) : Json(v->resourcePath());
}

}  // namespace eng
