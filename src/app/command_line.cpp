#include "app/command_line.h"

#include "app/single_instance.h"

namespace vd {

std::optional<int> run_command_line(int, char**) { return std::nullopt; }

Handoff hand_to_running_program(const std::vector<std::string>& files, bool dry_run) {
  return hand_import_to_running_program(files, dry_run);
}

}  // namespace vd
