#pragma once

#include <vector>

#include "platform/core/Log.h"
#include "platform/sdk/MatchRecordStore.h"
#include "support/FaultyVfs.h"
#include "support/StorageFaults.h"
#include "support/TempFolder.h"

namespace tess::test {

// A data folder whose tournament.db goes through a file layer that fails on demand. The layer is made
// first and goes last, so it outlives every connection opened on the folder.
struct FaultyRecordsFolder {
    FaultyVfs vfs;
    TempFolder folder;
    FaultPlace place{vfs, folder.Path(), folder / MatchRecordStore::FileName};
};

// The final scores of the finished matches, newest first, as the lobby lists them.
inline std::vector<int> Scores(MatchRecordStore& store) {
    std::vector<int> scores;
    for (const auto& result : store.RecentResults(100)) scores.push_back(result.finalScore);
    return scores;
}

inline int ErrorLines(const LogCapture& log) {
    int errors = 0;
    for (const auto& line : log.Lines()) errors += line.level == LogLevel::Error;
    return errors;
}

}  // namespace tess::test
