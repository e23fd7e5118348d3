// The vocabulary text: the built-in list loads and serializes back byte for
// byte, and the reads and writes the store makes keep the rest unchanged.
#include <gtest/gtest.h>

#include "store/vocab_store.h"
#include "test_util.h"

namespace vd {
namespace {

using test::G;

// The program's built-in list, as the store writes it into a new file.
Text built_in_vocabulary() { return Text(builtin_vocabulary()); }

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
