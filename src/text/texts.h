// The program's texts, each written once, here, as readable source text. This
// file is UTF-8; texts() holds every text in the program's code page (GBK),
// converted once, on its first call. Code and tests name a text by its member:
//
//   ui().append_result(texts().well_done + texts().see_you);
//
// A "\r\n" is a line break as the program writes it into its boxes.
#pragma once

#include "core/types.h"
#include "text/text.h"

namespace vd {

// The names of the program's files, as the file system takes them (UTF-8).
inline constexpr const char* kVocabularyFileName = "词库.json";
inline constexpr const char* kAudioDirName = "音频";
inline constexpr const char* kBackupDirName = "备份";

struct Texts {
  static Text gbk(const char* utf8) { return gbk::from_utf8(utf8); }

  // Every message box without a title of its own bears this one.
  Text box_title = gbk("信息：");
  // The font of every control.
  Text font_name = gbk("霞鹜文楷");

  // The main window.
  Text window_title = gbk("墨！韵！台！ 又是木舟君出品");
  Text label_placeholder = gbk("标签");
  Text nonstop_caption = gbk("不要停下来啊");
  Text info_caption = gbk("信息");
  Text program_name = gbk("墨！韵！台！");  // the window that stands in for the notification area

  // The drill: the prompt, the judge, the end of a word.
  Text letter_count = gbk("\r\n字母数：");  // after the meaning, before the count
  Text no_letters = gbk("？\r\n");
  Text success_head = gbk("流批，猜了");  // success_head N success_middle N success_tail
  Text success_middle = gbk("就猜出来了。再来");
  Text success_tail = gbk("次加深一下记忆罢");
  Text still_owed = gbk("还差");  // still_owed N times_owed
  Text times_owed = gbk("次）\r\n");
  Text well_done = gbk("干得漂亮！\r\n");
  Text five_seconds = gbk("我们休息五秒");
  Text see_you = gbk("那么，一会见");
  Text tray_tip = gbk("迫不及待了？双击我火速开始");

  // The rest.
  Text accumulated_rest = gbk("触发了积累休息，共");  // accumulated_rest N minutes
  Text minutes = gbk("分钟");
  Text short_rest = gbk("触发了短休息，请做好准备");
  Text longer_rest = gbk("触发了较长休息，可以去喝口水");
  Text long_rest = gbk("触发了长休息，可以放松一会了");
  Text nonstop_on = gbk("不战斗就没法活下去");
  Text nonstop_off = gbk("可以不用再战斗了");

  // The vocabulary store: what its routine answers, and what it tells.
  Text store_opened = gbk("初始化");
  Text store_true = gbk("真");
  Text store_false = gbk("假");
  Text kept_aside = gbk("词库文件无法读取，已原样改名保存为：");
  Text using_builtin = gbk("本次使用内置词库。");
  Text not_movable = gbk("词库文件无法读取，也无法改名保存：");
  Text using_builtin_unsaved = gbk("本次使用内置词库，练习记录不会保存。");
  Text save_failed = gbk("词库保存失败，无法写入：");
  Text will_retry = gbk("程序会在下次保存时再试。");

  // The pronunciation.
  Text repair_prompt = gbk("如果单词无法播放，可用此功能修复（运用奇妙的方法），确认吗");
  Text fetch_failed = gbk("发音获取失败，可再双击重试");
  Text repair_failed = gbk("发音修复失败，可稍后再试");
  // The label's tool tip when the local voice stood in for the service.
  Text local_voice_used = gbk("连不上发音服务，刚才是本机合成的发音");

  // The statistics prompt: stats_head TOTAL stats_word NAME stats_meaning
  // MEANING stats_drawn N stats_attempts N times.
  Text stats_head = gbk("按是打开单词操作，否返回\r\n已经猜测了");
  Text stats_word = gbk("次单词了哦，加油！\r\n单词：");
  Text stats_meaning = gbk("\r\n意思：");
  Text stats_drawn = gbk("\r\n共遇到");
  Text stats_attempts = gbk("次\r\n共猜测");
  Text times = gbk("次");

  // The word-list window.
  Text words_prefix = gbk("共");  // words_prefix N words_suffix
  Text words_suffix = gbk("个单词");
  Text word_label = gbk("单词");
  Text meaning_label = gbk("意思");
  Text new_caption = gbk("新建");
  Text save_caption = gbk("保存");
  Text name_from = gbk("单词：由");  // name_from OLD changed_to NEW
  Text meaning_from = gbk("意思：由");
  Text changed_to = gbk("改为");
  Text close_question = gbk("是否保存到本地，取消返回");
  Text close_title = gbk("做出你的选择");
  Text unknown_error = gbk("发生了未知错误）");

  // Word lists in and out: the word-list window's context menu, the file
  // dialogs, and the import's preview window. "%1" stands for what the code
  // puts in.
  Text import_action = gbk("导入单词表…");
  Text export_action = gbk("导出单词表…");
  Text import_dialog_title = gbk("导入单词表");
  Text export_dialog_title = gbk("导出单词表");
  Text word_list_files = gbk("单词表 (*.csv *.tsv *.txt *.json *.kvtml *.xml)");
  Text csv_files = gbk("CSV 表格 (*.csv)");
  Text tsv_files = gbk("TSV 表格 (*.tsv)");
  Text anki_files = gbk("Anki 文本 (*.txt)");
  Text word_book_files = gbk("单词本 JSON (*.json)");
  Text kvtml_files = gbk("KDE kvtml (*.kvtml)");
  Text all_files = gbk("所有文件 (*)");
  Text preview_title = gbk("导入预览");
  Text new_words_tab = gbk("新单词（%1）");
  Text known_words_tab = gbk("已有的单词（%1）");
  Text differing_tab = gbk("释义不同（%1）");
  Text phrases_tab = gbk("词组（%1）");
  Text skipped_tab = gbk("跳过的行（%1）");
  Text column_word = gbk("单词");
  Text column_meaning = gbk("释义");
  Text column_current = gbk("现有释义");
  Text column_incoming = gbk("文件中的释义");
  Text column_what = gbk("处理");
  Text column_file = gbk("文件");
  Text column_line = gbk("位置");
  Text column_reason = gbk("原因");
  Text column_detail = gbk("内容");
  Text line_number = gbk("第%1行");
  Text item_number = gbk("第%1项");
  Text meaning_same = gbk("不变");
  Text meaning_filled = gbk("补上释义");
  Text meaning_differs = gbk("释义不同");
  Text more_skipped = gbk("另有%1行没有列出。");
  Text replace_differing = gbk("替换不同的释义（%1个）");
  Text apply_import = gbk("导入");
  Text cancel_import = gbk("取消");
  Text nothing_imported = gbk("没有导入任何单词，词库没有改变：");
  Text unknown_export_extension =
      gbk("无法识别要导出的格式：请用 .csv、.tsv、.txt（Anki 文本）或 .json（单词本）作为文件的扩展名。");
  // A second start while a program on the same files does not answer (to the terminal).
  Text program_not_answering = gbk("另一个墨！韵！台！正在使用这个目录，但没有回应：");

  // The learning history.
  Text history_broken = gbk("学习记录无法读取，已原样改名保存为：");
  Text history_new_started = gbk("已开始新的学习记录，词库不受影响。");
  Text history_not_movable = gbk("学习记录无法读取，也无法改名保存：");
  Text history_newer = gbk("学习记录来自更新版本的墨！韵！台！，本程序不会改动它：");
  Text history_not_recording = gbk("本次练习不记入学习记录。");
  Text history_write_failed = gbk("学习记录写入失败（磁盘已满或无法写入），练习照常进行：");

  // The study plan: its window, its lines in the result box, the menus.
  Text plan_action = gbk("学习计划…");
  Text progress_action = gbk("学习进度…");
  Text error_drill_action = gbk("错词练习");
  Text plan_title = gbk("学习计划");
  Text plan_enable = gbk("按记忆规律安排复习（学习计划）");
  Text plan_new_per_day = gbk("每天新词数：");
  Text plan_retention = gbk("目标记忆保持率：");
  Text plan_explain =
      gbk("开启后，先复习今天到期的单词（最容易忘的先来），再学新词，直到当天的新词数；"
          "关闭时按原来的方式抽词。");
  Text plan_ok = gbk("确定");
  Text plan_cancel = gbk("取消");
  // plan_status DUE plan_status_new DONE / LIMIT
  Text plan_status = gbk("今日计划：待复习 ");
  Text plan_status_new = gbk("，新词 ");
  Text plan_done = gbk("今日计划已完成：复习 %1 个，新词 %2 个。接下来提前复习最容易忘的单词。");
  Text plan_tray_tip = gbk("今日：待复习 %1，新词还剩 %2");
  Text plan_offer = gbk("开启学习计划（按记忆规律每天复习，每天 %1 个新词）");
  Text error_drill_none = gbk("还没有错过的单词，先练一会吧。");
  Text error_drill_start = gbk("错词练习：%1 个单词，每个都要第一次就答对。");
  Text error_drill_left = gbk("错词练习：还剩 %1 个");
  Text error_drill_done = gbk("错词练习完成！每个错词都第一次就答对了。");

  // The progress window (学习进度): its menu entry, headings, figures, charts
  // and the hardest words. "%1" stands for what the code puts in.
  Text progress_title = gbk("学习进度");
  Text progress_loading = gbk("正在读取学习记录…");
  Text progress_today = gbk("今天");
  Text progress_finished = gbk("完成单词：%1 个（复习 %2，新词 %3）");
  Text progress_right_first = gbk("一次答对：%1");
  Text progress_minutes = gbk("练习时间：%1 分钟");
  Text progress_streak = gbk("连续学习：%1 天");
  Text progress_none = gbk("—");
  Text progress_calendar = gbk("学习日历（最近 53 周）");
  Text progress_calendar_tip = gbk("%1：完成 %2 个（新词 %3，复习 %4），一次答对 %5 个");
  Text progress_calendar_summary = gbk("最近 53 周学习了 %1 天，共完成 %2 个单词，最多的一天完成 %3 个");
  Text progress_day_words = gbk("%1 练习的单词：%2 个");
  Text progress_charts = gbk("每日练习");
  Text progress_days = gbk("%1 天");
  Text progress_new_series = gbk("新词");
  Text progress_review_series = gbk("复习");
  Text progress_share_series = gbk("一次答对率");
  Text progress_words_axis = gbk("单词数");
  Text progress_chart_summary = gbk("最近 %1 天：完成 %2 个单词（新词 %3，复习 %4），一次答对率 %5");
  Text progress_forecast = gbk("未来 30 天的复习");
  Text progress_forecast_series = gbk("到期复习");
  Text progress_forecast_summary = gbk("未来 30 天共 %1 个复习：今天 %2 个，明天 %3 个，最多的一天 %4 个");
  Text progress_stand = gbk("单词状态");
  Text progress_stand_new = gbk("新词：%1");
  Text progress_stand_learning = gbk("学习中：%1");
  Text progress_stand_mature = gbk("已掌握：%1");
  Text progress_retrievability = gbk("平均记忆保持率：%1");
  Text progress_due_today = gbk("今天到期：%1");
  Text progress_new_left = gbk("今天还可学新词：%1");
  Text progress_plan_off = gbk("学习计划未开启");
  Text progress_hard = gbk("最难的单词");
  Text progress_hard_summary = gbk("%1 个单词");
  Text progress_col_again = gbk("重来");
  Text progress_col_share = gbk("一次答对率");
  Text progress_col_answers = gbk("作答次数");
  Text progress_col_lapses = gbk("遗忘次数");
  Text progress_col_last = gbk("上次复习");
  Text progress_col_time = gbk("时间");
  Text progress_col_rating = gbk("评分");
  Text progress_col_kind = gbk("类型");
  Text progress_rating_again = gbk("重来");
  Text progress_rating_hard = gbk("困难");
  Text progress_rating_good = gbk("良好");
  Text progress_practise = gbk("练习这些词");
  Text progress_save_charts = gbk("保存图表…");
  Text progress_png_files = gbk("PNG 图片 (*.png)");
  Text progress_save_failed = gbk("图表保存失败，无法写入：");

  // The pattern matcher: stands for a double quote in a pattern.
  Text quote_placeholder = gbk("#引号");
};

// The catalogue, built on the first call (from any thread).
const Texts& texts();

// The texts of word-book import and export and of the command line, in
// UTF-8 (they go to a terminal or a Qt widget beside words that may have no
// GBK form), in Chinese and in English. "%1", "%2", ... stand for what the
// code puts in.
struct WordbookTexts {
  // Formats and encodings.
  const char* csv;
  const char* tsv;
  const char* anki;
  const char* word_book_json;
  const char* kvtml;
  const char* lines;
  const char* utf8;
  const char* utf8_bom;
  const char* utf16_le;
  const char* utf16_be;
  const char* gb18030;
  // Why a line was skipped.
  const char* duplicate;
  const char* empty_name;
  const char* no_letter;
  const char* unreadable;
  const char* unclosed_quote;
  const char* too_long;
  const char* not_an_object;
  const char* no_name;
  const char* not_a_word;
  // Why a file was refused: "%1" is the file.
  const char* refused;  // %1 file, %2 what is wrong
  const char* cannot_open;
  const char* too_large;       // %1 the limit in MB
  const char* too_many_lines;  // %1 the limit
  const char* binary;
  const char* unknown_encoding;
  const char* bad_json;
  const char* json_shape;
  const char* bad_xml;
  const char* not_kvtml;
  const char* no_words;
  const char* nothing_read;  // the import has no files
  // The preview.
  const char* file_line;  // %1 file, %2 format, %3 encoding, %4 words
  const char* new_words;
  const char* known_words;
  const char* filled_meanings;
  const char* differing_meanings;
  const char* phrases;
  const char* empty_meanings;
  const char* skipped_lines;
  const char* skipped_line;  // %1 file, %2 line, %3 reason, %4 detail
  const char* skipped_item;  // the same for an item of a JSON array
  const char* more_skipped;  // %1 how many more
  // After the import.
  const char* imported;  // %1 added, %2 filled, %3 replaced, %4 words now
  const char* nothing_to_change;
  const char* backup_made;  // %1 the copy
  const char* backup_failed;
  const char* save_failed;  // %1 the vocabulary file
  const char* plan_refused;
  // Export.
  const char* exported;       // %1 words, %2 file
  const char* export_failed;  // %1 file
  // The command line.
  const char* usage;
  const char* unknown_option;  // %1 the option
  const char* import_needs_files;
  const char* export_needs_file;
  const char* unknown_export_format;  // %1 file
  const char* import_and_export;
  const char* dry_run_done;
  const char* handed_over;
  const char* program_running;
  // The study plan and the history on the command line.
  const char* plan_shown;  // %1 on/off, %2 new words a day, %3 retention, %4 due today, %5 new words left
  const char* plan_on;
  const char* plan_off;
  const char* plan_bad_value;
  const char* plan_not_saved;  // %1 the database
  const char* plan_told_running;
  const char* export_history_needs_file;
  const char* history_exported;       // %1 file
  const char* history_export_failed;  // %1 why
};

const WordbookTexts& wordbook_texts(bool english);

}  // namespace vd
