/*
 * Fetchers that fail each request without any I/O, with the joined base and relative path in the
 * error text.
 */
#include "engine/platform/OnDemandFiles.h"

namespace engine {

OnDemandFiles::Fetcher OnDemandFiles::siteFetcher(const std::string& base) {
    return [base](const std::string& relativePath, std::string&, std::string& error) {
        error = "the desktop build has no site to fetch " + base + relativePath + " from";
        return false;
    };
}

OnDemandFiles::AsyncFetcher OnDemandFiles::siteAsyncFetcher(const std::string& base) {
    return [base](const std::string& relativePath, Answer answer) {
        // The answer runs inside this call, before the fetcher returns to its caller.
        answer(false, {}, "the desktop build has no site to fetch " + base + relativePath + " from");
    };
}

}  // namespace engine
