// The signals that end the tool unless caught, in one list for both who
// catch them: the removal of the temporary files and the hidden prompt,
// which puts the terminal back. Either way the tool then ends as the signal
// would have ended it.
#pragma once

#include <csignal>

namespace zeltcrypt_tool::platform {

inline constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                                        SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

}  // namespace zeltcrypt_tool::platform
