/*
 * Passes access log entries to the configured sink, if any, and swallows what it throws.
 */
#include "server/http/ServerContext.h"

namespace tess::server {

void ServerContext::Log(const AccessLogEntry& entry) const {
    if (!options.accessLog) return;
    try {
        options.accessLog(entry);
    } catch (...) {
    }
}

}  // namespace tess::server
