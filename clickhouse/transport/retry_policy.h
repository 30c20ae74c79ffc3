// When a failed request is tried again, and after what pause. Only a request
// that cannot have reached the server is repeated: anything else might have
// run there already (an insert would then be stored twice).
#pragma once

#include <algorithm>

// libcurl's result codes, which the curl program also uses as exit codes,
// that mean no connection was made: the proxy's or the server's name was not
// resolved, the connection was refused, or the secure handshake failed.
inline bool failedBeforeConnecting(int code)
{
    return code == 5 || code == 6 || code == 7 || code == 35;
}

// The pause before attempt number attempt + 1 (attempt counts from 1):
// 100 ms, doubling, at most 5 s.
inline int retryPauseMs(int attempt)
{
    int pause = 100;
    for (int i = 1; i < attempt && pause < 5000; ++i)
        pause *= 2;
    return std::min(pause, 5000);
}
