// Who may read a new file, given to it before it holds a byte. Private to
// unix/.
#pragma once

#include "platform/Replacing.h"

namespace zeltcrypt_tool::platform {

// fd given the rights the replacing primitives promise (Rights); model is
// the replaced file, or -1.
int GiveRights(int fd, Rights rights, int model);

}  // namespace zeltcrypt_tool::platform
