/*
 * Checks how a raw request target becomes a decoded path and a query map, which targets are
 * refused, and how HttpRequest looks up headers. These are plain function calls without a server.
 */
#include "server/http/RequestTarget.h"

#include <gtest/gtest.h>

#include "server/http/HttpRequest.h"

namespace tess::server {
namespace {

using Query = std::map<std::string, std::string>;

struct TargetCase {
    std::string target;
    std::string path;
    Query query;
};

TEST(RequestTarget, DecodesPathAndQuery) {
    // The query is split before it is decoded, so "y=%26%3D" gives "&=" instead of new pairs. The
    // dots of "/%2e%2E/x" are decoded but not resolved. An empty piece, as in "a=1&&a=2", adds
    // nothing, while "=v" adds an empty name.
    const TargetCase cases[] = {
        {"/", "/", {}},
        {"/v1/rooms/a%20b", "/v1/rooms/a b", {}},
        {"/a+b", "/a+b", {}},  // "+" is a space only in a query
        {"/%2e%2E/x", "/../x", {}},
        {"/p?x=a+b&y=%26%3D", "/p", {{"x", "a b"}, {"y", "&="}}},
        {"/p?flag&empty=&=v", "/p", {{"flag", ""}, {"empty", ""}, {"", "v"}}},
        {"/p?a=1&&a=2", "/p", {{"a", "1"}}},  // the first of a repeated name
        {"/p?", "/p", {}},
        {"/p?q=x?y", "/p", {{"q", "x?y"}}},
        {"http://example.test:8090/v1/x?a=1", "/v1/x", {{"a", "1"}}},
        {"HTTP://example.test", "/", {}},
    };
    for (const TargetCase& c : cases) {
        std::optional<RequestTarget> parsed = ParseRequestTarget(c.target);
        // Must stop the test on failure, since the next lines read through the optional.
        ASSERT_TRUE(parsed) << c.target;
        EXPECT_EQ(parsed->path, c.path) << c.target;
        EXPECT_EQ(parsed->query, c.query) << c.target;
    }
}

TEST(RequestTarget, RefusesBadEscapesNulAndOtherForms) {
    // A NUL is refused in its escaped form, in the path as in the query.
    for (std::string target : {"/%zz", "/%4", "/a%", "/%00", "/a%00.txt", "/p?x=%00", "/p?%0=1", "*", "",
                               "x/y", "ftp://host/x", "http://host?x=1"}) {
        EXPECT_FALSE(ParseRequestTarget(target)) << target;
    }
}

TEST(HttpRequestHeader, MatchesNamesInAnyCaseAndJoinsRepeats) {
    HttpRequest request;
    // Repeats are joined in the order they came, whatever the case of their names.
    request.headers = {{"X-Tag", "a"}, {"Authorization", "Bearer t"}, {"x-tag", "b"}};
    EXPECT_EQ(request.Header("authorization"), "Bearer t");
    EXPECT_EQ(request.Header("X-TAG"), "a, b");
    EXPECT_EQ(request.Header("X-Absent"), "");
}

}  // namespace
}  // namespace tess::server
