#include "text/texts.h"

namespace vd {

const Texts& texts() {
  static const Texts catalogue;
  return catalogue;
}

}  // namespace vd
