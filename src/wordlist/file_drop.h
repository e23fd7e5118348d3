// Files dropped on a window: a drag that carries local files is taken by the
// window (and by its edit boxes, which would otherwise insert the paths as
// text); any other drag goes on as before. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace vd {

// The local files a drag carries (UTF-8 paths), in its order; empty when it
// carries none.
std::vector<std::string> dropped_files(const QMimeData* mime);

// From now on, a drop of one or more local files anywhere on `window` calls
// `dropped` with their paths. Call it once the window's controls exist.
void accept_file_drops(QWidget* window, std::function<void(const std::vector<std::string>&)> dropped);

}  // namespace vd
