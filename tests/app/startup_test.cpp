// Where the program keeps its files: beside a portable copy, in the per-user
// directory for an installed copy or a directory it cannot write.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "app/startup.h"

namespace vd {
namespace {

struct DataDirCase {
  const char* name;
  const char* program_dir;  // under the temporary root; an absolute path as it is
  const char* marker;       // a file made under the root before the choice, or null
  bool per_user;            // the per-user directory is chosen
};
void PrintTo(const DataDirCase& c, std::ostream* os) { *os << c.name; }

class DataDirTest : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DataDirTest, ChoosesWhereTheFilesLive) {
  const DataDirCase& c = GetParam();
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const std::string base = root.path().toStdString();
  const bool absolute = c.program_dir[0] == '/';
  const std::string program = absolute ? c.program_dir : base + "/" + c.program_dir;
  if (!absolute) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(program)));
  }
  if (c.marker) {
    QString marker = QString::fromStdString(base + "/" + c.marker);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(marker).absolutePath()));
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const std::string per_user = base + "/home/.local/share/vocab-drill";

  std::string chosen = choose_data_dir(program, per_user);

  EXPECT_EQ(chosen, c.per_user ? per_user : program);
  // The per-user directory exists once it is chosen, and only then.
  EXPECT_EQ(QDir(QString::fromStdString(per_user)).exists(), c.per_user);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, DataDirTest,
    ::testing::Values(DataDirCase{"PortableFolder", "app", nullptr, false},
                      DataDirCase{"InstalledPrefix", "usr/bin", "usr/share/applications/vocab-drill.desktop", true},
                      DataDirCase{"UserPrefix", "home/.local/bin", "home/.local/share/applications/vocab-drill.desktop",
                                  true},
                      // Only the program's own entry marks an installation.
                      DataDirCase{"OtherEntryBeside", "usr/bin", "usr/share/applications/other.desktop", false},
                      DataDirCase{"EntryInsideTheFolder", "app", "app/share/applications/vocab-drill.desktop", false},
                      // Even root cannot create files in /proc.
                      DataDirCase{"FolderNotWritable", "/proc", nullptr, true},
                      DataDirCase{"FolderMissing", "/nonexistent-vocab-drill-folder", nullptr, true}),
    [](const ::testing::TestParamInfo<DataDirCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vd
