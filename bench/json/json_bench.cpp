// JsonDocument on a large vocabulary (100,000 word records, about 9 MB of
// GBK text): load and serialize throughput, memory per record, and single
// reads and writes of one record; the same load and serialize with
// nlohmann::ordered_json and RapidJSON as peers (on the file's UTF-8 form,
// since neither reads GBK).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <string>

#include "json/json_document.h"
#include "text/text.h"

#ifdef VD_BENCH_NLOHMANN
#include <nlohmann/json.hpp>
#endif
#ifdef VD_BENCH_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

namespace {

constexpr int kRecords = 100000;

// A vocabulary file in the program's form, made from a fixed seed.
const vd::Text& vocabulary_gbk() {
  static const vd::Text text = [] {
    const char* const meanings[] = {"衰退",
                                    "猜",
                                    "词汇",
                                    "(列)表",
                                    "装置，电子设备",
                                    "一月（大写）",
                                    "安全的",
                                    "强壮的",
                                    "好",
                                    "丢弃;放弃",
                                    "绝对的;纯粹的",
                                    "吸收;使专心",
                                    "容纳;供应，供给",
                                    "陪伴，陪同;伴随",
                                    "达到(目的);完成",
                                    "注意;重视",
                                    "到...里; 成, 为; 进入到; 转入",
                                    "笑声",
                                    "删除"};
    std::mt19937 rng(20200720);
    std::string utf8 = R"({"Total_number_of_guesses":123456,"Vocabulary_database":[)";
    for (int i = 0; i < kRecords; ++i) {
      std::string name;
      for (int n = 4 + static_cast<int>(rng() % 9); n > 0; --n) name += static_cast<char>('a' + rng() % 26);
      if (i) utf8 += ',';
      utf8 += R"({"Name":")" + name + R"(","Meaning":")" + meanings[rng() % std::size(meanings)] +
              R"(","Occurrences":)" + std::to_string(rng() % 200) + R"(,"Number_of_guesses":)" +
              std::to_string(rng() % 2000) + R"(,"last_time":)" + std::to_string(rng() % 123456) + "}";
    }
    utf8 += "]}";
    return vd::gbk::from_utf8(utf8);
  }();
  return text;
}

const std::string& vocabulary_utf8() {
  static const std::string text = vd::gbk::to_utf8(vocabulary_gbk());
  return text;
}

std::size_t heap_in_use() {
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

// Heap bytes per record held by the value that `make` returns.
template <class Make>
double bytes_per_record(Make make) {
  malloc_trim(0);
  std::size_t before = heap_in_use();
  auto value = make();
  std::size_t after = heap_in_use();
  benchmark::DoNotOptimize(value);
  return static_cast<double>(after - before) / kRecords;
}

void BM_Ours_Load(benchmark::State& state) {
  const vd::Text& text = vocabulary_gbk();
  vd::JsonDocument warm;
  warm.load(text);  // builds the GBK tables once
  for (auto _ : state) {
    vd::JsonDocument doc;
    benchmark::DoNotOptimize(doc.load(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes_per_record"] = bytes_per_record([&] {
    auto doc = std::make_unique<vd::JsonDocument>();
    doc->load(text);
    return doc;
  });
  state.counters["input_MB"] = text.size() / 1e6;
}
BENCHMARK(BM_Ours_Load)->Unit(benchmark::kMillisecond);

void BM_Ours_ToText(benchmark::State& state) {
  vd::JsonDocument doc;
  doc.load(vocabulary_gbk());
  std::size_t size = 0;
  for (auto _ : state) {
    vd::Text out = doc.to_text();
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  if (doc.to_text() != vocabulary_gbk()) state.SkipWithError("the text did not round-trip");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Ours_ToText)->Unit(benchmark::kMillisecond);

void BM_Ours_GetText_Record50000(benchmark::State& state) {
  vd::JsonDocument doc;
  doc.load(vocabulary_gbk());
  const vd::Text path = "Vocabulary_database[50000].Occurrences";
  for (auto _ : state) benchmark::DoNotOptimize(doc.get_text(path, true));
}
BENCHMARK(BM_Ours_GetText_Record50000);

void BM_Ours_GetText_Meaning50000(benchmark::State& state) {
  vd::JsonDocument doc;
  doc.load(vocabulary_gbk());
  const vd::Text path = "Vocabulary_database[50000].Meaning";
  for (auto _ : state) benchmark::DoNotOptimize(doc.get_text(path));
}
BENCHMARK(BM_Ours_GetText_Meaning50000);

void BM_Ours_SetValue_Record50000(benchmark::State& state) {
  vd::JsonDocument doc;
  doc.load(vocabulary_gbk());
  const vd::Text path = "Vocabulary_database[50000].Occurrences";
  int n = 0;
  const vd::Text values[] = {"7", "8"};
  for (auto _ : state) benchmark::DoNotOptimize(doc.set_value(path, values[++n & 1], true));
}
BENCHMARK(BM_Ours_SetValue_Record50000);

#ifdef VD_BENCH_NLOHMANN
void BM_Nlohmann_Load(benchmark::State& state) {
  const std::string& text = vocabulary_utf8();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes_per_record"] =
      bytes_per_record([&] { return std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::parse(text)); });
  state.counters["input_MB"] = text.size() / 1e6;
}
BENCHMARK(BM_Nlohmann_Load)->Unit(benchmark::kMillisecond);

void BM_Nlohmann_ToText(benchmark::State& state) {
  auto j = nlohmann::ordered_json::parse(vocabulary_utf8());
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = j.dump();
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Nlohmann_ToText)->Unit(benchmark::kMillisecond);
#endif

#ifdef VD_BENCH_RAPIDJSON
void BM_RapidJSON_Load(benchmark::State& state) {
  const std::string& text = vocabulary_utf8();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    benchmark::DoNotOptimize(d.HasParseError());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes_per_record"] = bytes_per_record([&] {
    auto d = std::make_unique<rapidjson::Document>();
    d->Parse(text.c_str(), text.size());
    return d;
  });
  state.counters["input_MB"] = text.size() / 1e6;
}
BENCHMARK(BM_RapidJSON_Load)->Unit(benchmark::kMillisecond);

void BM_RapidJSON_ToText(benchmark::State& state) {
  rapidjson::Document d;
  d.Parse(vocabulary_utf8().c_str(), vocabulary_utf8().size());
  std::size_t size = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    d.Accept(w);
    size = buf.GetSize();
    benchmark::DoNotOptimize(buf.GetString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_RapidJSON_ToText)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
