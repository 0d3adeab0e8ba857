/*
 * Gives each fault a fixed lower-case word for text output; a value outside the enum reads as
 * "other", so the result is never null.
 */
#include "platform/net/HttpMessage.h"

namespace tess {

const char* FaultName(HttpFault fault) {
    switch (fault) {
        case HttpFault::None:
            return "none";
        case HttpFault::Unreachable:
            return "unreachable";
        case HttpFault::Timeout:
            return "timeout";
        case HttpFault::ConnectionClosed:
            return "connection_closed";
        case HttpFault::Other:
            return "other";
    }
    return "other";
}

}  // namespace tess
