// The built-in word list: the vocabulary file's whole text when the program
// has to create it. 34 words, every counter 0, in the file's compact form
// (3265 bytes of GBK). The comment on each line gives the meaning's characters.
#include "store/vocab_store.h"

namespace vd {
namespace {

constexpr char
    kBuiltin[] =
        "{\"Total_number_of_guesses\":0,\"Vocabulary_database\":["
        "{\"Name\":\"decline\",\"Meaning\":\"\xCB\xA5\xCD\xCB\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_"
        "time\":0},"  // 衰退
        "{\"Name\":\"guess\",\"Meaning\":\"\xB2\xC2\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0},"  // 猜
        "{\"Name\":\"vocabulary\",\"Meaning\":\"\xB4\xCA\xBB\xE3\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_"
        "time\":0},"  // 词汇
        "{\"Name\":\"list\",\"Meaning\":\"(\xC1\xD0)\xB1\xED\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":"
        "0},"  // (列)表
        "{\"Name\":\"device\",\"Meaning\":\"\xD7\xB0\xD6\xC3\xA3\xAC\xB5\xE7\xD7\xD3\xC9\xE8\xB1\xB8\",\"Occurrences\":"
        "0,\"Number_of_guesses\":0,\"last_time\":0},"  // 装置，电子设备
        "{\"Name\":\"January\",\"Meaning\":\"\xD2\xBB\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 一月（大写）
        "{\"Name\":\"February\",\"Meaning\":\"\xB6\xFE\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 二月（大写）
        "{\"Name\":\"March\",\"Meaning\":\"\xC8\xFD\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 三月（大写）
        "{\"Name\":\"April\",\"Meaning\":\"\xCB\xC4\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 四月（大写）
        "{\"Name\":\"May\",\"Meaning\":\"\xCE\xE5\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\",\"Occurrences\":0,\"Number_"
        "of_guesses\":0,\"last_time\":0},"  // 五月（大写）
        "{\"Name\":\"June\",\"Meaning\":\"\xC1\xF9\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 六月（大写）
        "{\"Name\":\"July\",\"Meaning\":\"\xC6\xDF\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 七月（大写）
        "{\"Name\":\"August\",\"Meaning\":\"\xB0\xCB\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 八月（大写）
        "{\"Name\":\"September\",\"Meaning\":\"\xBE\xC5\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 九月（大写）
        "{\"Name\":\"October\",\"Meaning\":\"\xCA\xAE\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 十月（大写）
        "{\"Name\":\"November\",\"Meaning\":\"\xCA\xAE\xD2\xBB\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\","
        "\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0},"  // 十一月（大写）
        "{\"Name\":\"December\",\"Meaning\":\"\xCA\xAE\xB6\xFE\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9\","
        "\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0},"  // 十二月（大写）
        "{\"Name\":\"safe\",\"Meaning\":\"\xB0\xB2\xC8\xAB\xB5\xC4\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_"
        "time\":0},"  // 安全的
        "{\"Name\":\"strong\",\"Meaning\":\"\xC7\xBF\xD7\xB3\xB5\xC4\",\"Occurrences\":0,\"Number_of_guesses\":0,"
        "\"last_time\":0},"  // 强壮的
        "{\"Name\":\"nice\",\"Meaning\":\"\xBA\xC3\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0},"  // 好
        "{\"Name\":\"abandon\",\"Meaning\":\"\xB6\xAA\xC6\xFA;\xB7\xC5\xC6\xFA\",\"Occurrences\":0,\"Number_of_"
        "guesses\":0,\"last_time\":0},"  // 丢弃;放弃
        "{\"Name\":\"absolute\",\"Meaning\":\"\xBE\xF8\xB6\xD4\xB5\xC4;\xB4\xBF\xB4\xE2\xB5\xC4\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 绝对的;纯粹的
        "{\"Name\":\"absorb\",\"Meaning\":\"\xCE\xFC\xCA\xD5;\xCA\xB9\xD7\xA8\xD0\xC4\",\"Occurrences\":0,\"Number_of_"
        "guesses\":0,\"last_time\":0},"  // 吸收;使专心
        "{\"Name\":\"abundant\",\"Meaning\":\"\xB7\xE1\xB8\xBB\xB5\xC4;\xB4\xF3\xC1\xBF\xB5\xC4\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 丰富的;大量的
        "{\"Name\":\"academic\",\"Meaning\":\"\xD1\xA7\xD4\xBA\xB5\xC4;\xD1\xA7\xCA\xF5\xB5\xC4\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 学院的;学术的
        "{\"Name\":\"accommodate\",\"Meaning\":\"\xC8\xDD\xC4\xC9;\xB9\xA9\xD3\xA6\xA3\xAC\xB9\xA9\xB8\xF8\","
        "\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0},"  // 容纳;供应，供给
        "{\"Name\":\"accompany\",\"Meaning\":\"\xC5\xE3\xB0\xE9\xA3\xAC\xC5\xE3\xCD\xAC;\xB0\xE9\xCB\xE6\","
        "\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0},"  // 陪伴，陪同;伴随
        "{\"Name\":\"accomplish\",\"Meaning\":\"\xB4\xEF\xB5\xBD(\xC4\xBF\xB5\xC4);\xCD\xEA\xB3\xC9\",\"Occurrences\":"
        "0,\"Number_of_guesses\":0,\"last_time\":0},"  // 达到(目的);完成
        "{\"Name\":\"accordance\",\"Meaning\":\"\xD2\xBB\xD6\xC2;\xBA\xCD\xD0\xB3;\xCA\xDA\xD3\xE8\",\"Occurrences\":0,"
        "\"Number_of_guesses\":0,\"last_time\":0},"  // 一致;和谐;授予
        "{\"Name\":\"payattentionto\",\"Meaning\":\"\xD7\xA2\xD2\xE2;\xD6\xD8\xCA\xD3\",\"Occurrences\":0,\"Number_of_"
        "guesses\":0,\"last_time\":0},"  // 注意;重视
        "{\"Name\":\"burst\",\"Meaning\":\"\xB1\xAC\xC1\xD1\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":"
        "0},"  // 爆裂
        "{\"Name\":\"into\",\"Meaning\":\"\xB5\xBD...\xC0\xEF; \xB3\xC9, \xCE\xAA; \xBD\xF8\xC8\xEB\xB5\xBD; "
        "\xD7\xAA\xC8\xEB\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0},"  // 到...里; 成, 为; 进入到;
                                                                                          // 转入
        "{\"Name\":\"laughter\",\"Meaning\":\"\xD0\xA6\xC9\xF9\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_"
        "time\":0},"  // 笑声
        "{\"Name\":\"delete\",\"Meaning\":\"\xC9\xBE\xB3\xFD\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":"
        "0}"  // 删除
        "]}";

}  // namespace

std::string_view builtin_vocabulary() { return {kBuiltin, sizeof kBuiltin - 1}; }

}  // namespace vd
