#include "app/command_line.h"

namespace vd {

std::optional<int> run_command_line(int, char**) { return std::nullopt; }

Handoff hand_to_running_program(const std::vector<std::string>&, bool) { return Handoff::kNotRunning; }

}  // namespace vd
