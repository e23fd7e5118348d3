// The built-in word list: the vocabulary file's whole text when the program
// has to create it. 34 words, every counter 0, in the file's compact form
// (3265 bytes of GBK).
#include <string>

#include "store/vocab_keys.h"
#include "store/vocab_store.h"
#include "text/text.h"

namespace vd {
namespace {

struct BuiltinWord {
  const char* name;
  const char* meaning;  // UTF-8 here; GBK in the file
};

const BuiltinWord kBuiltinWords[] = {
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

// No name or meaning above holds a quote or a backslash, so each goes into
// the text as it is.
std::string make_builtin() {
  using namespace keys;
  std::string text = std::string("{\"") + kTotal + "\":0,\"" + kList + "\":[";
  const char* separator = "";
  for (const BuiltinWord& w : kBuiltinWords) {
    text += separator;
    text += std::string("{\"") + kName + "\":\"" + w.name + "\",\"" + kMeaning + "\":\"" + gbk::from_utf8(w.meaning) +
            "\",\"" + kOccurrences + "\":0,\"" + kGuesses + "\":0,\"" + kLastTime + "\":0}";
    separator = ",";
  }
  return text + "]}";
}

}  // namespace

std::string_view builtin_vocabulary() {
  static const std::string* text = new std::string(make_builtin());  // never destroyed, like the store
  return *text;
}

}  // namespace vd
