#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "speech/pronunciation.h"

namespace vd {
namespace {

TEST(SafeFileName, ReplacesEachOfTheNineBySpace) {
  EXPECT_EQ(safe_file_name("\\/:*?\"<>|"), std::string(9, ' '));
  EXPECT_EQ(safe_file_name("a\\b/c:d*e?f\"g<h>i|j"), "a b c d e f g h i j");
  // Everything else stays, including the full stop and other marks.
  EXPECT_EQ(safe_file_name("don't (x).mp3 #1~!"), "don't (x).mp3 #1~!");
  EXPECT_EQ(safe_file_name(""), "");
}

TEST(SafeFileName, KeepsDoubleByteCharactersWhole) {
  // 乗 is 81 5C and 億 is 83 7C: their second bytes look like \ and |.
  EXPECT_EQ(safe_file_name("\x81\x5C"), "\x81\x5C");
  EXPECT_EQ(safe_file_name("a\x83\x7C/b"), "a\x83\x7C b");
  EXPECT_EQ(safe_file_name("\x81\x5C\\"), "\x81\x5C ");  // a real backslash after it still goes
  // 0x80 (the euro sign) and 0xFF count as first bytes too.
  EXPECT_EQ(safe_file_name("\x80\\"), "\x80\\");
  EXPECT_EQ(safe_file_name("\xFF|:"), "\xFF| ");
}

TEST(PronunciationPath, NamesTheCacheFile) {
  const std::string dir = "/cache/";
  EXPECT_EQ(pronunciation_path(dir, "ice cream"), "/cache/ice cream.mp3");
  EXPECT_EQ(pronunciation_path(dir, "a/b"), "/cache/a b.mp3");
  EXPECT_EQ(pronunciation_path(dir, "a b"), pronunciation_path(dir, "a/b"));
  EXPECT_EQ(pronunciation_path(dir, ""), "/cache/.mp3");
  // On disk the name is UTF-8: 乗 (GBK 81 5C) is U+4E57.
  EXPECT_EQ(pronunciation_path(dir, "\x81\x5C"), "/cache/\xE4\xB9\x97.mp3");
}

TEST(SpeechRequest, PlayAndRepairQueries) {
  const std::string base = "https://example.test";
  EXPECT_EQ(play_request(base, "ice cream"),
            "https://example.test/fanyivoice?le=zh&keyfrom=speaker-target&word=ice+cream");
  EXPECT_EQ(play_request(base, "a/b"), "https://example.test/fanyivoice?le=zh&keyfrom=speaker-target&word=a%2Fb");
  EXPECT_EQ(play_request(base, ""), "https://example.test/fanyivoice?le=zh&keyfrom=speaker-target&word=");
  EXPECT_EQ(repair_request(base, "decline"),
            "https://example.test/fanyivoice?le=zh&keyfrom=speaker-target&word=Named%20decline");
  EXPECT_EQ(repair_request(base, "ice cream"),
            "https://example.test/fanyivoice?le=zh&keyfrom=speaker-target&word=Named%20ice+cream");
}

TEST(SpeechServiceBase, SecureByDefaultAndReplacedByTheVariable) {
  const char* saved = std::getenv("VOCAB_DRILL_SPEECH_BASE");
  const std::string restore = saved ? saved : "";

  unsetenv("VOCAB_DRILL_SPEECH_BASE");
  const std::string base = speech_service_base();
  EXPECT_EQ(base, "https://tts.youdao.com");
  EXPECT_NE(base.back(), '/');
  setenv("VOCAB_DRILL_SPEECH_BASE", "", 1);
  EXPECT_EQ(speech_service_base(), base);  // empty counts as unset
  setenv("VOCAB_DRILL_SPEECH_BASE", "http://127.0.0.1:8080/", 1);
  EXPECT_EQ(speech_service_base(), "http://127.0.0.1:8080");

  if (saved) {
    setenv("VOCAB_DRILL_SPEECH_BASE", restore.c_str(), 1);
  } else {
    unsetenv("VOCAB_DRILL_SPEECH_BASE");
  }
}

}  // namespace
}  // namespace vd
