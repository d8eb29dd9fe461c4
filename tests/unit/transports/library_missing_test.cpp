// libcurl and libpq are loaded on first use (platform/lazy_library.h). Where one cannot be
// loaded, every call must fail the way the library reports failure, with the loader's reason,
// and nothing may crash. Each case runs in a fresh process (the loading happens once per
// process), with the library's file name replaced by one that does not exist.

#include <cstdio>
#include <curl/curl.h>
#include <libpq-fe.h>
#include <string>

#include <gtest/gtest.h>

#include "platform/lazy_library.h"
#include "transports/database/sql_backend.h"

namespace qorvex::transports {
namespace {

constexpr const char* missing_curl = "/nonexistent/qorvex-test/libcurl.so.4";
constexpr const char* missing_pq = "/nonexistent/qorvex-test/libpq.so.5";

// Ends the process with 0 when every check held, else prints the first that did not.
void expect_all(std::initializer_list<std::pair<const char*, bool>> checks) {
    for (const auto& [what, held] : checks) {
        if (!held) {
            std::fprintf(stderr, "failed: %s\n", what);
            std::_Exit(1);
        }
    }
    std::fprintf(stderr, "all held\n");
    std::_Exit(0);
}

bool names(const char* text, const char* file) {
    return text != nullptr && std::string(text).find(file) != std::string::npos;
}

class LibraryMissing : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LibraryMissing, CurlCallsFailWithTheLoadersReason) {
    EXPECT_EXIT(
        {
            platform::curl_library().replace_file(missing_curl);
            CURL* easy = curl_easy_init();
            curl_slist* list = curl_slist_append(nullptr, "x");
            expect_all({
                {"curl_global_init", curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_FAILED_INIT},
                {"curl_easy_init gives no handle", easy == nullptr},
                {"curl_multi_init gives no handle", curl_multi_init() == nullptr},
                {"curl_share_init gives no handle", curl_share_init() == nullptr},
                {"curl_easy_setopt",
                 curl_easy_setopt(easy, CURLOPT_URL, "ftp://x/") == CURLE_FAILED_INIT},
                {"curl_easy_perform", curl_easy_perform(easy) == CURLE_FAILED_INIT},
                {"curl_slist_append", list == nullptr},
                {"curl_version_info", curl_version_info(CURLVERSION_NOW)->version_num == 0},
                {"curl_easy_strerror names the file",
                 names(curl_easy_strerror(CURLE_FAILED_INIT), missing_curl)},
                {"the reason is kept",
                 names(platform::curl_library().error().c_str(), missing_curl)},
            });
        },
        ::testing::ExitedWithCode(0), "all held");
}

TEST_F(LibraryMissing, PostgresConnectionFailsWithTheLoadersReason) {
    EXPECT_EXIT(
        {
            platform::pq_library().replace_file(missing_pq);
            std::string error;
            const auto backend = open_postgres("host=localhost dbname=x", "", "", error);
            PGconn* conn = PQconnectdb("dbname=x");
            const bool bad = PQstatus(conn) == CONNECTION_BAD;
            const bool told = names(PQerrorMessage(conn), missing_pq);
            const bool no_result = PQresultStatus(PQexec(conn, "select 1")) == PGRES_FATAL_ERROR;
            PQfinish(conn);
            char* parse_error = nullptr;
            const bool parsed = PQconninfoParse("dbname=x", &parse_error) != nullptr;
            const bool parse_told = names(parse_error, missing_pq);
            PQfreemem(parse_error);
            expect_all({
                {"open_postgres gives no connection", backend == nullptr},
                {"open_postgres names the file", names(error.c_str(), missing_pq)},
                {"the connection is bad", bad},
                {"its message names the file", told},
                {"PQconninfoParse fails", !parsed},
                {"its message names the file", parse_told},
                {"a statement has no result", no_result},
            });
        },
        ::testing::ExitedWithCode(0), "all held");
}

} // namespace
} // namespace qorvex::transports
