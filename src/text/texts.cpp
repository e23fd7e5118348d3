#include "text/texts.h"

namespace vd {

const Texts& texts() {
  // Never destroyed: the save made while the process ends may still need a text.
  static const Texts* catalogue = new Texts;
  return *catalogue;
}

namespace {

constexpr WordbookTexts kChineseWordbook = {
    .csv = "CSV",
    .tsv = "TSV",
    .anki = "Anki 文本",
    .word_book_json = "单词书 JSON",
    .kvtml = "KDE kvtml",
    .lines = "纯文本单词表",
    .utf8 = "UTF-8",
    .utf8_bom = "UTF-8（带 BOM）",
    .utf16_le = "UTF-16 LE",
    .utf16_be = "UTF-16 BE",
    .gb18030 = "GBK/GB18030",
    .duplicate = "重复的单词，以前面的为准",
    .empty_name = "没有单词",
    .no_letter = "单词里没有英文字母",
    .unreadable = "无法读取",
    .unclosed_quote = "引号没有闭合",
    .too_long = "太长，不像一个单词",
    .not_an_object = "不是一个对象",
    .no_name = "没有 name",
    .not_a_word = "不像英文单词或词组",
    .refused = "%1：%2",
    .cannot_open = "无法打开文件",
    .too_large = "文件太大（超过 %1 MB），不是单词表",
    .too_many_lines = "行数太多（超过 %1 行），不是单词表",
    .binary = "不是文本文件（可能是图片或其他二进制文件）",
    .unknown_encoding = "无法判断文件的编码（支持 UTF-8、带 BOM 的 UTF-16、GBK/GB18030）",
    .bad_json = "JSON 格式错误",
    .json_shape = "这个 JSON 不是单词书的格式（应为 [{\"name\": …, \"trans\": […]}, …]）",
    .bad_xml = "XML 格式错误",
    .not_kvtml = "这个 XML 不是 KDE kvtml 2.0 单词表",
    .no_words = "文件里没有找到单词",
    .nothing_read = "没有要导入的文件",
    .file_line = "%1：%2，%3，%4 个单词",
    .new_words = "新单词：",
    .known_words = "已有的单词：",
    .filled_meanings = "补上释义：",
    .differing_meanings = "释义不同：",
    .phrases = "词组：",
    .empty_meanings = "没有释义的新单词：",
    .skipped_lines = "跳过的行：",
    .skipped_line = "%1 第 %2 行：%3（%4）",
    .skipped_item = "%1 第 %2 项：%3（%4）",
    .more_skipped = "……另有 %1 行",
    .imported = "已导入：新增 %1 个单词，补上 %2 个释义，替换 %3 个释义，词库现有 %4 个单词。",
    .nothing_to_change = "词库里已经都有了，没有改动。",
    .backup_made = "导入前的词库已备份为：%1",
    .backup_failed = "无法备份词库文件，没有导入任何内容。",
    .save_failed = "导入后无法写入词库文件：%1",
    .plan_refused = "没有导入任何内容。",
    .exported = "已导出 %1 个单词：%2",
    .export_failed = "导出失败，无法写入：%1",
    .usage =
        "用法：\n"
        "  vocab-drill                        打开练习窗口\n"
        "  vocab-drill --import 文件…          导入单词表（CSV/TSV、Anki 文本、单词书 JSON、KDE kvtml、纯文本）\n"
        "  vocab-drill --import 文件… --dry-run 只显示会导入什么，不改动词库\n"
        "  vocab-drill --export 文件           导出词库（按扩展名：.csv、.tsv、.txt 为 Anki 文本、.json）\n"
        "  vocab-drill --plan [on|off] [--new-per-day N] [--retention R]\n"
        "                                     显示或设置学习计划（R 取 0.80 到 0.97）\n"
        "  vocab-drill --export-history 文件.csv  导出全部学习记录\n"
        "  vocab-drill --help                 显示本说明\n"
        "  vocab-drill --version              显示版本\n",
    .unknown_option = "未知的参数：%1",
    .import_needs_files = "--import 后面需要至少一个文件",
    .export_needs_file = "--export 后面需要一个文件",
    .unknown_export_format = "无法按扩展名确定导出格式（.csv、.tsv、.txt、.json）：%1",
    .import_and_export = "--import 和 --export 不能同时使用",
    .dry_run_done = "试运行：词库没有改动。",
    .handed_over = "已交给正在运行的程序，请在它的窗口里确认导入。",
    .program_running = "程序正在运行，请在它的窗口里导入，或先退出程序。",
    .plan_shown = "学习计划：%1\n每天新词：%2 个\n目标记忆保持率：%3\n今天待复习：%4 个\n今天新词还剩：%5 个",
    .plan_on = "开启",
    .plan_off = "关闭",
    .plan_bad_value = "--plan 后面是 on 或 off；--new-per-day 取 0 到 9999 的整数；--retention 取 0.80 到 0.97",
    .plan_not_saved = "学习计划没有保存，无法写入：%1",
    .plan_told_running = "正在运行的程序已采用新的学习计划。",
    .export_history_needs_file = "--export-history 后面需要一个文件",
    .history_exported = "学习记录已导出到 %1",
    .history_export_failed = "学习记录导出失败：%1",
};

constexpr WordbookTexts kEnglishWordbook = {
    .csv = "CSV",
    .tsv = "TSV",
    .anki = "Anki text",
    .word_book_json = "word-book JSON",
    .kvtml = "KDE kvtml",
    .lines = "plain word list",
    .utf8 = "UTF-8",
    .utf8_bom = "UTF-8 with BOM",
    .utf16_le = "UTF-16 LE",
    .utf16_be = "UTF-16 BE",
    .gb18030 = "GBK/GB18030",
    .duplicate = "duplicate, the earlier one is kept",
    .empty_name = "no word",
    .no_letter = "the word has no letter",
    .unreadable = "unreadable",
    .unclosed_quote = "a quote is never closed",
    .too_long = "too long to be a word",
    .not_an_object = "not an object",
    .no_name = "no name",
    .not_a_word = "not an English word or phrase",
    .refused = "%1: %2",
    .cannot_open = "cannot open the file",
    .too_large = "the file is too large (over %1 MB) to be a word list",
    .too_many_lines = "too many lines (over %1) for a word list",
    .binary = "not a text file (an image or other binary data?)",
    .unknown_encoding = "the file's encoding cannot be told (UTF-8, UTF-16 with BOM and GBK/GB18030 are read)",
    .bad_json = "malformed JSON",
    .json_shape = "this JSON is not a word book (expected [{\"name\": ..., \"trans\": [...]}, ...])",
    .bad_xml = "malformed XML",
    .not_kvtml = "this XML is not a KDE kvtml 2.0 word list",
    .no_words = "no words found in the file",
    .nothing_read = "no files to import",
    .file_line = "%1: %2, %3, %4 words",
    .new_words = "New words: ",
    .known_words = "Already there: ",
    .filled_meanings = "Meanings filled in: ",
    .differing_meanings = "Meanings that differ: ",
    .phrases = "Phrases: ",
    .empty_meanings = "New words without a meaning: ",
    .skipped_lines = "Skipped lines: ",
    .skipped_line = "%1 line %2: %3 (%4)",
    .skipped_item = "%1 item %2: %3 (%4)",
    .more_skipped = "... and %1 more",
    .imported = "Imported: %1 words added, %2 meanings filled in, %3 meanings replaced; the list now holds %4 words.",
    .nothing_to_change = "Every word is there already; nothing changed.",
    .backup_made = "The vocabulary before the import was backed up as: %1",
    .backup_failed = "The vocabulary file could not be backed up; nothing was imported.",
    .save_failed = "After the import the vocabulary file could not be written: %1",
    .plan_refused = "Nothing was imported.",
    .exported = "Exported %1 words: %2",
    .export_failed = "Export failed, cannot write: %1",
    .usage =
        "Usage:\n"
        "  vocab-drill                        open the drill window\n"
        "  vocab-drill --import FILE...       import word lists (CSV/TSV, Anki text, word-book JSON, kvtml, plain)\n"
        "  vocab-drill --import FILE... --dry-run  show what would be imported, change nothing\n"
        "  vocab-drill --export FILE          export the vocabulary (by extension: .csv, .tsv, .txt = Anki text, "
        ".json)\n"
        "  vocab-drill --plan [on|off] [--new-per-day N] [--retention R]\n"
        "                                     show or set the study plan (R from 0.80 to 0.97)\n"
        "  vocab-drill --export-history FILE.csv  export every review\n"
        "  vocab-drill --help                 show this help\n"
        "  vocab-drill --version              show the version\n",
    .unknown_option = "unknown argument: %1",
    .import_needs_files = "--import needs at least one file",
    .export_needs_file = "--export needs a file",
    .unknown_export_format = "cannot tell the export format by the extension (.csv, .tsv, .txt, .json): %1",
    .import_and_export = "--import and --export cannot be used together",
    .dry_run_done = "Dry run: the vocabulary was not changed.",
    .handed_over = "Handed to the running program: confirm the import in its window.",
    .program_running = "The program is running: import in its window, or quit it first.",
    .plan_shown =
        "Study plan: %1\nNew words a day: %2\nRequested retention: %3\nDue today: %4\nNew words left today: %5",
    .plan_on = "on",
    .plan_off = "off",
    .plan_bad_value = "--plan takes on or off; --new-per-day a whole number from 0 to 9999; --retention 0.80 to 0.97",
    .plan_not_saved = "The study plan was not saved: cannot write %1",
    .plan_told_running = "The running program uses the new study plan.",
    .export_history_needs_file = "--export-history needs a file",
    .history_exported = "The history was exported to %1",
    .history_export_failed = "The history was not exported: %1",
};

}  // namespace

const WordbookTexts& wordbook_texts(bool english) { return english ? kEnglishWordbook : kChineseWordbook; }

}  // namespace vd
