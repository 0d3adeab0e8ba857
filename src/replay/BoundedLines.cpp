#include "replay/BoundedLines.h"

namespace tess {

BoundedLines::Result BoundedLines::Next(std::istream& in, std::string& line, size_t maxBytes) {
    line.clear();
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return Result::End;
    }
    // In chunks through istream::getline, which scans the stream's buffer as a whole (std::getline's
    // speed) yet never takes more than a chunk at a time.
    char chunk[4096];
    bool tooLong = false;
    bool any = false;
    for (;;) {
        in.getline(chunk, sizeof chunk);
        const auto taken = static_cast<size_t>(in.gcount());
        const bool full = in.fail() && !in.eof() && taken == sizeof chunk - 1;  // no '\n' within the chunk
        const bool ended = in.eof();
        const size_t text = full || ended ? taken : taken - 1;  // less the '\n' it took
        any = any || taken > 0;
        if (line.size() + text <= maxBytes)
            line.append(chunk, text);
        else
            tooLong = true;
        if (full) {
            in.clear(in.rdstate() & ~std::ios::failbit);
            continue;
        }
        break;
    }
    if (!any) {
        in.setstate(std::ios::failbit);
        return Result::End;
    }
    return tooLong ? Result::TooLong : Result::Line;
}

}  // namespace tess
