// The program's command line, run as a learner runs it: the built binary
// copied into a program directory of its own, with no display at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "history/history.h"
#include "wordbook/wordbook_fixture.h"

namespace vd {
namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

class CommandLine : public testing::WordbookFixture {
 protected:
  void SetUp() override {
    WordbookFixture::SetUp();
    std::filesystem::copy_file(VD_PROGRAM, dir_ + "/vocab-drill");
    list_ = put("list.csv", "word,meaning\nguess,猜测\nice cream,冰淇淋\nnaïve,天真的\n");
  }
  // Runs the program in its directory with `args` (shell words) and LANG.
  Outcome run(const std::string& args, const std::string& lang = "zh_CN.UTF-8") {
    const std::string cmd = "cd '" + dir_ + "' && env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL " +
                            "-u LC_MESSAGES LANG=" + lang + " ./vocab-drill " + args + " > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = testing::read_bytes(dir_ + "/out.txt");
    r.err = testing::read_bytes(dir_ + "/err.txt");
    return r;
  }
  std::string list_;
};

TEST_F(CommandLine, ImportsPrintsTheSummaryAndSaves) {
  const Outcome r = run("--import list.csv");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("list.csv：CSV，UTF-8，3 个单词"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("新单词：2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("已有的单词：1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("已导入：新增 2 个单词"), std::string::npos) << r.out;
  const std::vector<WordText> now = reopened();
  ASSERT_EQ(now.size(), 36u);
  EXPECT_EQ(now[1], (WordText{"guess", "猜"}));  // a meaning that differs is kept
  EXPECT_EQ(now[34], (WordText{"ice cream", "冰淇淋"}));
  EXPECT_EQ(now[35], (WordText{"naïve", "天真的"}));
  EXPECT_EQ(backup_count(), 1u);

  // And the meanings that differ replaced, when asked.
  ASSERT_EQ(run("--import list.csv --replace-meanings").code, 0);
  EXPECT_EQ(reopened()[1], (WordText{"guess", "猜测"}));
}

TEST_F(CommandLine, ADryRunChangesNothing) {
  // Without a vocabulary file none is made.
  Outcome r = run("--import list.csv --dry-run");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("新单词：2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("试运行"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(file()));

  put_file(std::string(builtin_vocabulary()));
  r = run("--dry-run --import list.csv", "C");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("New words: 2\n"), std::string::npos) << r.out;
  EXPECT_EQ(testing::read_bytes(file()), builtin_vocabulary());
  EXPECT_EQ(backup_count(), 0u);
}

TEST_F(CommandLine, ABadFileIsRefusedByNameAndNothingChanges) {
  put_file(std::string(builtin_vocabulary()));
  std::filesystem::copy_file(testing::fixture("image.png"), dir_ + "/photo.csv");
  const Outcome r = run("--import list.csv photo.csv");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("photo.csv：不是文本文件"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("没有导入任何内容"), std::string::npos) << r.err;
  EXPECT_EQ(testing::read_bytes(file()), builtin_vocabulary());
  EXPECT_EQ(backup_count(), 0u);
}

TEST_F(CommandLine, ExportsByTheExtension) {
  ASSERT_EQ(run("--import list.csv").code, 0);
  Outcome r = run("--export 'my words.json'", "en_US.UTF-8");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Exported 36 words: my words.json"), std::string::npos) << r.out;
  const std::string json = testing::read_bytes(dir_ + "/my words.json");
  EXPECT_NE(json.find("{\"name\": \"naïve\", \"trans\": [\"天真的\"]}\n]"), std::string::npos) << json;
}

struct UsageCase {
  const char* what;
  const char* args;
  int code;
  const char* out;  // found in the standard output, or (when code != 0) the standard error
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.what; }

class CommandLineUsage : public CommandLine, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CommandLineUsage, AnswersWithoutTouchingTheVocabulary) {
  const UsageCase& c = GetParam();
  const Outcome r = run(c.args);
  EXPECT_EQ(r.code, c.code);
  EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.out), std::string::npos) << r.out << r.err;
  EXPECT_FALSE(std::filesystem::exists(file()));
}
const UsageCase kUsage[] = {
    {"help", "--help", 0, "用法："},
    {"version", "--version", 0, "vocab-drill"},
    {"unknown_option", "--import list.csv --bogus", 2, "未知的参数：--bogus"},
    {"import_without_files", "--import", 2, "--import 后面需要至少一个文件"},
    {"export_without_file", "--export", 2, "--export 后面需要一个文件"},
    {"unknown_export_format", "--export words.xlsx", 2, "无法按扩展名确定导出格式"},
    {"import_and_export", "--import list.csv --export out.csv", 2, "不能同时使用"},
};
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineUsage, ::testing::ValuesIn(kUsage),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace vd

namespace vd {
namespace {

// --plan sets what it is given, keeps the rest, and prints the settings with
// today's figures; --export-history writes the history as CSV.
TEST_F(CommandLine, ThePlanIsSetAndShown) {
  Outcome r = run("--plan");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "学习计划：关闭\n每天新词：20 个\n目标记忆保持率：0.90\n今天待复习：0 个\n今天新词还剩：20 个\n");

  r = run("--plan on --new-per-day 7 --retention 0.85");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "学习计划：开启\n每天新词：7 个\n目标记忆保持率：0.85\n今天待复习：0 个\n今天新词还剩：7 个\n");
  r = run("--plan off", "C");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Study plan: off\nNew words a day: 7\nRequested retention: 0.85\nDue today: 0\n"
            "New words left today: 7\n");
  EXPECT_EQ(read_plan_settings(dir_ + "/" + kHistoryFileName), (PlanSettings{false, 7, 0.85}));
}

TEST_F(CommandLine, ThePlansValuesAreChecked) {
  for (const char* args : {"--plan maybe", "--plan on --new-per-day -1", "--plan on --new-per-day 10000",
                           "--plan on --new-per-day", "--plan --retention 0.5", "--plan --retention 0.98",
                           "--plan --retention x", "--new-per-day 3", "--plan on --import list.csv"}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.err.find("用法："), std::string::npos) << args << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + kHistoryFileName));  // nothing was written
}

TEST_F(CommandLine, ExportsTheHistory) {
  Outcome r = run("--export-history h.csv");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("学习记录导出失败"), std::string::npos) << r.err;

  {
    History h;
    ASSERT_EQ(h.open(dir_ + "/" + kHistoryFileName), HistoryStatus::kRecording);
    FinishedWord w;
    w.time = w.drawn = std::time(nullptr);
    w.word = "guess";
    w.first_answer = "gues";
    w.answers = 2;
    ASSERT_TRUE(h.record(w));
  }
  r = run("--export-history h.csv");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string csv = testing::read_bytes(dir_ + "/h.csv");
  EXPECT_EQ(csv.rfind("time,word,first_answer,answers,rating,elapsed_days,stability,difficulty,due\n", 0), 0u);
  EXPECT_NE(csv.find(",guess,gues,2,2,0,"), std::string::npos) << csv;
  // The plan's figures count the reviewed word: one new word less today.
  EXPECT_NE(run("--plan").out.find("今天新词还剩：19 个"), std::string::npos);
}

}  // namespace
}  // namespace vd
