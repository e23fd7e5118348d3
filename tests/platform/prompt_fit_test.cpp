// Fitting a meaning above the prompt's letter-count line: where a meaning may
// be cut after a whole sense, the choice of size and shortening against a
// measure of whole characters, and against the real font and label size.
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/prompt_fit.h"

namespace vd {
namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

std::vector<std::string> beginnings(const QString& meaning) {
  std::vector<std::string> out;
  for (int length : sense_breaks(meaning)) out.push_back(meaning.left(length).toStdString());
  return out;
}

TEST(SenseBreaksTest, EndAfterWholeSensesAndBeforePartsOfSpeech) {
  const struct {
    const char* meaning;
    std::vector<std::string> beginnings;
  } cases[] = {
      {"衰退", {}},
      {"装置，电子设备", {"装置"}},
      {"丢弃;放弃", {"丢弃"}},
      {"vt. 放弃；遗弃 n. 放任", {"vt. 放弃", "vt. 放弃；遗弃"}},
      // A mark right after a sense, without a space; a beginning of marks only is no sense.
      {"n.苹果v.吃苹果", {"n.苹果"}},
      {"adj. 大的，巨大的；adv. 很", {"adj. 大的", "adj. 大的，巨大的"}},
      // Letters before the dot are no mark: "etc." and "plan." stay whole.
      {"书、笔etc. 等；计划plan.", {"书、笔etc. 等"}},
      // Separators in a row and spaces after a sense are left out of it.
      {"到...里; 成, 为;; 进入", {"到...里", "到...里; 成", "到...里; 成, 为"}},
      {"；；前面没有意思", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meaning);
    EXPECT_EQ(beginnings(q(c.meaning)), c.beginnings);
  }
}

TEST(PromptFloorTest, EightyPercentRounded) {
  const struct { int size, floor; } cases[] = {{12, 10}, {10, 8}, {16, 13}, {1, 1}};
  for (const auto& c : cases) EXPECT_EQ(prompt_floor_size(c.size), c.floor) << c.size;
}

// A measure of whole characters: so many fit at 12, 11 and 10 pixels.
PromptFits characters(int at12, int at11, int at10) {
  return [=](const QString& text, int size) {
    const int room = size >= 12 ? at12 : size == 11 ? at11 : size == 10 ? at10 : 1000;
    return text.size() <= room;
  };
}

TEST(FitPromptTest, TheLargestSizeThatHoldsTheWholeMeaningElseAWholeSenseElseABeginning) {
  const struct {
    const char* what;
    const char* meaning;
    const char* shown;
    int size;
    bool shortened;
  } cases[] = {
      {"fits as it is", "衰退", "衰退", 12, false},
      {"a little smaller", "装置，电子设备，小仪器", "装置，电子设备，小仪器", 11, false},
      {"at the floor", "装置，电子设备，仪器设备们", "装置，电子设备，仪器设备们", 10, false},
      {"the senses that fit", "装置，电子设备，各种仪器设备，机关", "装置，电子设备…", 10, true},
      {"a part of speech begins the next sense", "vt. 放弃遗弃抛弃 n. 放任", "vt. 放弃遗弃抛弃…", 10, true},
      {"no sense to keep whole", "放弃遗弃抛弃使屈从沉溺于放任狂热", "放弃遗弃抛弃使屈从沉溺于放…", 10, true},
      {"a beginning ends before its spaces", "vt. gives up a thing", "vt. gives up…", 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PromptFit fit = fit_prompt(q(c.meaning), 12, characters(10, 12, 14));
    EXPECT_EQ(fit.meaning.toStdString(), c.shown);
    EXPECT_EQ(fit.pixel_size, c.size);
    EXPECT_EQ(fit.shortened, c.shortened);
  }
}

TEST(FitPromptTest, ACharacterOutsideTheBasicPlaneIsNeverCutInHalf) {
  const QString meaning = q("放弃𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀");  // each 𠀀 is two UTF-16 units
  for (int room = 2; room < meaning.size(); ++room) {
    const PromptFit fit = fit_prompt(meaning, 12, characters(0, 0, room));
    ASSERT_TRUE(fit.shortened);
    ASSERT_TRUE(fit.meaning.endsWith(q("…")));
    const QString kept = fit.meaning.chopped(1);
    EXPECT_TRUE(meaning.startsWith(kept));
    EXPECT_FALSE(kept.back().isHighSurrogate()) << room;
    EXPECT_LE(fit.meaning.size(), room);
  }
}

// The real label: 112 x 40 in the controls' font, meanings of a word book.
TEST(FitPromptTest, InTheLabelTheCountLineKeepsItsRoomAndFontWhateverTheMeaning) {
  const QSize box(112, 40);
  const QFont font = control_font();
  const QString count = q("字母数：12");
  const QString senses = q("vt. 放弃；遗弃；抛弃；使屈从（于感情等）；沉溺于；n. 放任；狂热；无拘无束");
  const struct {
    const char* what;
    QString meaning;
    bool shortened;
  } cases[] = {
      {"short", q("衰退"), false},
      {"two short senses", q("装置，电子设备"), false},
      {"36 characters", senses, true},
      {"60 characters", (senses + senses).left(60), true},
      {"200 characters", senses.repeated(6).left(200), true},
      {"one long English word", q("pneumonoultramicroscopicsilicovolcanoconiosis"), true},
  };
  const int line = QFontMetrics(font).boundingRect(QRect(0, 0, box.width(), 1000), prompt_text_flags(), count).height();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PromptFit fit = fit_prompt(c.meaning, count, font, box);
    EXPECT_EQ(fit.shortened, c.shortened);
    EXPECT_GE(fit.pixel_size, prompt_floor_size(font.pixelSize()));
    EXPECT_LE(fit.pixel_size, font.pixelSize());
    QFont drawn = font;
    drawn.setPixelSize(fit.pixel_size);
    const QRect used =
        QFontMetrics(drawn).boundingRect(QRect(0, 0, box.width(), 1000), prompt_text_flags(), fit.meaning);
    EXPECT_LE(used.width(), box.width());
    EXPECT_LE(used.height() + line, box.height()) << "no room left for the count line";
    if (fit.shortened) EXPECT_TRUE(c.meaning.startsWith(fit.meaning.chopped(1))) << fit.meaning.toStdString();
  }
}

}  // namespace
}  // namespace vd
