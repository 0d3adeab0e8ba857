/*
 * Reads the recorded logs into memory, each cut in two around its placeholder, and later joins the
 * halves around a real match id to build a submit body. Load throws instead of returning an empty
 * book, because At takes its index modulo the number of entries.
 */
#include "LogBook.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "server/tournament/Crypto.h"
#include "server/tournament/LogCodec.h"

namespace tess::loadgen {

LogBook LogBook::Load(const std::filesystem::path& manifest) {
    std::ifstream in(manifest);
    if (!in) throw std::runtime_error("cannot read " + manifest.string());
    LogBook book;
    int64_t score = 0;
    std::string file;
    while (in >> score >> file) {
        std::ifstream log(manifest.parent_path() / file, std::ios::binary);
        if (!log) throw std::runtime_error("cannot read " + file);
        std::stringstream text;
        text << log.rdbuf();
        const std::string s = text.str();
        const auto at = s.find(kPlaceholder);
        // The placeholder has to stand before the first line break. In a log with no line break at
        // all, find gives npos, the largest value, so the comparison lets it through.
        if (at == std::string::npos || at > s.find('\n'))
            throw std::runtime_error(file + ": the header does not name the placeholder match id");
        book.entries_.push_back({s.substr(0, at), s.substr(at + std::string(kPlaceholder).size()), score});
    }
    if (book.entries_.empty()) throw std::runtime_error(manifest.string() + " lists no logs");
    return book;
}

std::string LogBook::SubmitBody(size_t i, const std::string& matchId, const std::string& ticket,
                                int64_t claimedScore) const {
    const auto& e = At(i);
    const std::string log = e.before + matchId + e.after;
    // The match id goes in before compression, so every submission is compressed and encoded
    // afresh.
    const nlohmann::json body = {{"ticket", ticket},
                                 {"score", claimedScore},
                                 {"log", server::Crypto::Base64(server::LogCodec::Compress(log))}};
    return body.dump();
}

}  // namespace tess::loadgen
