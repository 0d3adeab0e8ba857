// A data folder with a match history, for bench/window_startup.sh: N finished, ranked local tournament
// matches, each stored with the same real input log (recorded by the game beforehand).
//
//   make_history FOLDER N LOG
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/sdk/MatchRecordStore.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_history FOLDER N LOG\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int matches = std::stoi(argv[2]);
    std::ifstream in(argv[3], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    if (log.empty()) {
        std::cerr << "make_history: no log in " << argv[3] << "\n";
        return 1;
    }
    tess::Log::SetVerbose(false);
    std::filesystem::create_directories(folder);
    auto store = tess::MatchRecordStore::Open(folder / tess::MatchRecordStore::FileName);
    if (!store) return 1;
    for (int i = 0; i < matches; ++i) {
        const int64_t id = store->BeginMatch(uint64_t(i + 1), "{}", "2024-05-01T12:00:00.000Z");
        for (int n = 1; n <= 30; ++n) store->AddRunningScore(id, n, 100 * n + i);
        if (!store->FinishMatch(id, 3000 + i, "2024-05-01T12:02:00.000Z", log)) return 1;
        store->SetReplayedScore(id, 3000 + i);
    }
    return 0;
}
