#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer with ASan, UBSan and float-cast-overflow) into build-sanitize,
# the build that `./test --sanitize` makes, and runs each for the given seconds (default 60) on a corpus
# made from the shipped assets.
#   tools/fuzz.sh [seconds] [target...]
# FLOPFIGHT_FUZZ_RUNS=N stops each target after N inputs instead (the seconds still bound it).
# Crashes are written to build-sanitize/artifacts/ (rerun one with build-sanitize/fuzz/<target> <file>); the
# corpus grows in build-sanitize/corpus/ from run to run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/build-sanitize"
all=(fuzz_loader fuzz_spawn_refs fuzz_scripted_input fuzz_room_codec fuzz_room_server fuzz_room_host fuzz_room_client
  fuzz_command_line fuzz_directory_entry fuzz_lab_report fuzz_stored_crate fuzz_websocket_host)
targets=("${@:-${all[@]}}")
runs=()
if [ -n "${FLOPFIGHT_FUZZ_RUNS:-}" ]; then runs=(-runs="$FLOPFIGHT_FUZZ_RUNS"); fi

CC=clang CXX=clang++ FLOPFIGHT_EXTRA_PACKAGES=clang FLOPFIGHT_TARGETS="${all[*]} capture_room_corpus" \
  "$root/tools/setup.sh" "$build" -DFLOPFIGHT_FUZZ=ON -DFLOPFIGHT_BENCH=OFF -DFLOPFIGHT_HEADER_CHECK=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"

# The corpus starts from what the game ships: every scene and template for the loader, the hand-written
# seeds of fuzz/seeds/ for the JSON readers, and for the room protocol's targets the messages of a match
# played over the in-memory service, captured as they would cross the wire.
corpus="$build/corpus"
for target in "${all[@]}"; do mkdir -p "$corpus/$target"; done
mkdir -p "$build/artifacts"
find "$root/assets/scenes" "$root/assets/templates" -name '*.json' ! -name build.json | while read -r f; do
  cp "$f" "$corpus/fuzz_loader/$(echo "${f#"$root"/assets/}" | tr / _)"
done
cp "$root"/fuzz/seeds/loader/*.json "$corpus/fuzz_loader/"
cp "$root"/fuzz/seeds/spawn_refs/*.json "$corpus/fuzz_spawn_refs/"
find "$root/assets/templates" -name '*.json' | while read -r f; do
  cp "$f" "$corpus/fuzz_spawn_refs/$(echo "${f#"$root"/assets/}" | tr / _)"
done
cp "$root"/fuzz/seeds/scripted_input/*.json "$corpus/fuzz_scripted_input/"
cp "$root"/fuzz/seeds/lab_report/*.json "$corpus/fuzz_lab_report/"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS="detect_leaks=1" "$build/fuzz/capture_room_corpus" "$corpus"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in "${targets[@]}"; do
  echo "fuzz: $target for $seconds s"
  dict=()
  case "$target" in fuzz_loader | fuzz_spawn_refs | fuzz_scripted_input | fuzz_lab_report) dict=(-dict="$root/fuzz/json.dict") ;; esac
  "$build/fuzz/$target" -max_total_time="$seconds" "${runs[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    "${dict[@]}" -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
    "$corpus/$target" 2>&1 | { grep -v '^#[0-9]' || true; } ||
    { echo "fuzz: $target found a fault (see above)" >&2; exit 1; }
done
echo "fuzz: no fault found"
