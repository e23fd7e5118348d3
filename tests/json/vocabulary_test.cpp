// The vocabulary text: the built-in list loads and serializes back byte for
// byte, and the reads and writes the store makes keep the rest unchanged.
#include <gtest/gtest.h>

#include "test_util.h"

namespace vd {
namespace {

using test::G;

Text built_in_vocabulary() {
  const char* const words[][2] = {
      {"decline", "衰退"},
      {"guess", "猜"},
      {"vocabulary", "词汇"},
      {"list", "(列)表"},
      {"device", "装置，电子设备"},
      {"January", "一月（大写）"},
      {"February", "二月（大写）"},
      {"March", "三月（大写）"},
      {"April", "四月（大写）"},
      {"May", "五月（大写）"},
      {"June", "六月（大写）"},
      {"July", "七月（大写）"},
      {"August", "八月（大写）"},
      {"September", "九月（大写）"},
      {"October", "十月（大写）"},
      {"November", "十一月（大写）"},
      {"December", "十二月（大写）"},
      {"safe", "安全的"},
      {"strong", "强壮的"},
      {"nice", "好"},
      {"abandon", "丢弃;放弃"},
      {"absolute", "绝对的;纯粹的"},
      {"absorb", "吸收;使专心"},
      {"abundant", "丰富的;大量的"},
      {"academic", "学院的;学术的"},
      {"accommodate", "容纳;供应，供给"},
      {"accompany", "陪伴，陪同;伴随"},
      {"accomplish", "达到(目的);完成"},
      {"accordance", "一致;和谐;授予"},
      {"payattentionto", "注意;重视"},
      {"burst", "爆裂"},
      {"into", "到...里; 成, 为; 进入到; 转入"},
      {"laughter", "笑声"},
      {"delete", "删除"},
  };
  std::string utf8 = R"({"Total_number_of_guesses":0,"Vocabulary_database":[)";
  for (std::size_t i = 0; i < std::size(words); ++i) {
    if (i) utf8 += ",";
    utf8 += std::string(R"({"Name":")") + words[i][0] + R"(","Meaning":")" + words[i][1] +
            R"(","Occurrences":0,"Number_of_guesses":0,"last_time":0})";
  }
  utf8 += "]}";
  return G(utf8.c_str());
}

TEST(Vocabulary, BuiltInTextRoundTrips) {
  const Text text = built_in_vocabulary();
  ASSERT_EQ(text.size(), 3265u);
  JsonDocument doc;
  ASSERT_TRUE(doc.load(text));
  EXPECT_EQ(doc.to_text(), text);
  EXPECT_EQ(doc.count("Vocabulary_database"), 34);
  EXPECT_EQ(doc.get_text("Vocabulary_database[4].Meaning"), G("装置，电子设备"));
  EXPECT_EQ(doc.get_text("Vocabulary_database[31].Meaning"), G("到...里; 成, 为; 进入到; 转入"));
}

TEST(Vocabulary, StoreEditsChangeOnlyTheirFields) {
  JsonDocument doc;
  Text text = built_in_vocabulary();
  ASSERT_TRUE(doc.load(text));
  // A draw: the counter, then the drawn word's two counters, in JSON mode.
  ASSERT_TRUE(doc.set_value("Total_number_of_guesses", "1", true));
  ASSERT_TRUE(doc.set_value("Vocabulary_database[2].Occurrences", "1", true));
  ASSERT_TRUE(doc.set_value("Vocabulary_database[2].last_time", "1", true));
  Text expected = text;
  expected.replace(expected.find(":0,"), 3, ":1,");
  std::string rec = R"({"Name":"vocabulary","Meaning":")" + G("词汇") + R"(","Occurrences":)";
  std::size_t at = expected.find(rec) + rec.size();
  expected.replace(at, std::string(R"(0,"Number_of_guesses":0,"last_time":0)").size(),
                   R"(1,"Number_of_guesses":0,"last_time":1)");
  EXPECT_EQ(doc.to_text(), expected);
  // A new word appended as JSON text, then its fields in plain mode.
  ASSERT_TRUE(doc.append(R"({"Name":"","Meaning":"","Occurrences":0,"Number_of_guesses":0,"last_time":0})",
                         "Vocabulary_database", true));
  ASSERT_TRUE(doc.set_value("Vocabulary_database[34].Meaning", G("笑（名词）;\"引号\"")));
  EXPECT_EQ(doc.get_text("Vocabulary_database[34].Meaning"), G("笑（名词）;\"引号\""));
  EXPECT_EQ(doc.count("Vocabulary_database"), 35);
  // A hand-added member and a counter written as a string survive a save.
  ASSERT_TRUE(doc.load(R"({"Total_number_of_guesses":"3","Vocabulary_database":[{"Name":"a","note":"n"}]})"));
  EXPECT_EQ(doc.get_text("Total_number_of_guesses", true), R"("3")");
  ASSERT_TRUE(doc.set_item(0, "Vocabulary_database", R"({"Name":"b","note":"n"})", true));
  ASSERT_TRUE(doc.set_value("Total_number_of_guesses", "4", true));
  EXPECT_EQ(doc.to_text(), R"({"Total_number_of_guesses":4,"Vocabulary_database":[{"Name":"b","note":"n"}]})");
}

}  // namespace
}  // namespace vd
