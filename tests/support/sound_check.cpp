// What a recording of a sink holds, for the shell end-to-end tests: the same
// measure as SinkRecorder (sound_server.h), over a file.
//
// Usage: sound_check RECORDING [FROM_BYTE]
//
// RECORDING is raw 16-bit little-endian mono at 16 kHz (parec --format=s16le
// --channels=1 --rate=16000). Prints one line:
//   silence=<loudest 10 ms of the first 300 ms> first_sound_ms=<N> sound_ms=<N>
// first_sound_ms counts from FROM_BYTE (by the samples recorded, which run in
// real time), -1 when nothing was heard; sound_ms is how long it was loud in
// all. Loud: a 10 ms window whose RMS reaches 300, and 8 times the silence
// recorded at the start (before anything played).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound_server.h"

int main(int argc, char** argv) {
  using namespace vd::testing;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s RECORDING [FROM_BYTE]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  constexpr int kRate = 16000;
  const std::vector<double> rms = window_rms(samples.data(), samples.size(), kRate);
  const size_t from = argc == 3 ? std::strtoull(argv[2], nullptr, 10) / 2 / (kRate * kWindowMs / 1000) : 0;
  double silence = 0;
  for (size_t w = 0; w < std::min<size_t>(30, rms.size()); ++w) silence = std::max(silence, rms[w]);
  const double level = std::max(kLoud, silence * 8);
  long first = -1;
  int sound_ms = 0;
  for (size_t w = from; w < rms.size(); ++w) {
    if (rms[w] < level) continue;
    if (first < 0) first = static_cast<long>(w - from) * kWindowMs;
    sound_ms += kWindowMs;
  }
  std::printf("silence=%.0f first_sound_ms=%ld sound_ms=%d\n", silence, first, sound_ms);
  return 0;
}
