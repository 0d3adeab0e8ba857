#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace tess {

// Lines of a stream read with a bound on their length, so that one endless line (a stranger's log, a
// client's command) cannot make the game hold all of it.
class BoundedLines {
public:
    enum class Result { Line, TooLong, End };

    // The next line, without its '\n', into `line`. TooLong when it has more than `maxBytes`: what is
    // kept of it is no more than that, the rest is read past unkept, and the next call reads the line
    // after it. End when the input has no more lines.
    static Result Next(std::istream& in, std::string& line, size_t maxBytes);
};

}  // namespace tess
