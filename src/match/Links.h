#pragma once

namespace tess {

// Store pages and tournament pages of this game and its two sibling games.
class Links {
public:
    static const char* const QuorvelUrl;
    static const char* const PimloUrl;
    static const char* const TessarooUrl;
    static const char* const QuorvelSkillzUrl;
    static const char* const PimloSkillzUrl;
    static const char* const TessarooSkillzUrl;
};

}  // namespace tess
