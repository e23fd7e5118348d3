// Word lists in and out through the windows: the import (files chosen in a
// dialog, dropped on a window, or handed over by a command line) with its
// preview, and the export. The reading, merging and writing are the wordbook
// library's; this is what the learner sees of them.
//
//   start_import({"/home/me/cet4.csv"}, window);  // read, preview, apply, tell
//
// An import runs in three steps: the files are read and planned on a worker
// thread; the preview (ImportPreview) is shown on the UI thread; 导入 applies
// the plan on a worker thread (one piece of store work, a backup, one save)
// and tells the result in a box. Files that are refused are named in a box
// and change nothing. One import at a time.
#pragma once

#include <QObject>
#include <string>
#include <vector>

class QWidget;

namespace vd {

class ImportPreview;

// Starts an import of the files (UTF-8 paths). `parent` is the window the
// preview is modal to; nullptr takes the window in front (a modal window, or
// the main window while it is shown). False, and nothing started, while
// another import is being read, previewed or applied. UI thread.
bool start_import(const std::vector<std::string>& paths, QWidget* parent = nullptr);
// An import is being read, previewed or applied.
bool import_running();
// The preview on the screen, if any (UI thread).
ImportPreview* open_preview();

// The file dialog of 导入单词表… (several files), then start_import.
void choose_import_files(QWidget* parent);
// The save dialog of 导出单词表…, then the export in the format the file's
// extension names (.csv, .tsv, .txt for Anki, .json), and its result told.
void choose_export_file(QWidget* parent);
// The export itself, on a worker thread; an unknown extension is told and
// nothing is written.
void export_to(const std::string& path);

// Tells the windows that show the vocabulary that an import has changed it
// (on the UI thread, after the import is in memory).
class ImportEvents : public QObject {
  Q_OBJECT
 signals:
  void applied();
};
ImportEvents& import_events();

}  // namespace vd
