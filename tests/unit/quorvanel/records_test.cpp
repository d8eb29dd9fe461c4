/*
 * Checks that records turned into JSON come back intact and that malformed input is refused with
 * its own result code. The upload cases start from one valid object and change a single field, so
 * the code returned can be traced to that field. The file and filter cases go out through to_json
 * and back through the matching reader.
 */
#include <gtest/gtest.h>

#include "quorvanel/records.h"
#include "quorvanel/result_codes.h"

namespace qorvex::quorvanel {
namespace {

Json good_meta() {
    UploadMeta m;
    m.name = "a.txt";
    m.destination = "BETA";
    // The two sizes have to agree: a case below moves plain_size to 4 while size stays 3 and
    // expects bad_parameter.
    m.size = m.plain_size = 3;
    m.sha256 = std::string(64, 'f');
    return to_json(m);
}

TEST(Records, UploadMetaIsCheckedStrictly) {
    UploadMeta out;
    std::string problem;
    EXPECT_EQ(upload_meta_from_json(good_meta(), out, problem), rc::ok) << problem;
    struct Case {
        const char* field;
        Json value;
        int code;
    } cases[] = {
        {"name", "../x", rc::bad_file_name},
        {"name", "a\x01", rc::bad_file_name},
        {"name", 5, rc::bad_parameter},
        {"size", -1, rc::bad_parameter},
        {"size", 1e30, rc::bad_parameter},
        {"sha256", "xyz", rc::bad_parameter},
        {"unknown", 1, rc::bad_parameter},
        {"crypt", 7, rc::bad_parameter},
        {"plain_size", 4, rc::bad_parameter},
        {"destination", "", rc::bad_parameter},
        {"size", Json::array(), rc::bad_parameter},
    };
    for (const auto& c : cases) {
        Json j = good_meta();
        // Replaces the field, or adds it when there is none, which is how an extra key gets into
        // the object.
        j[c.field] = c.value;
        EXPECT_EQ(upload_meta_from_json(j, out, problem), c.code) << c.field << " " << c.value;
    }
}

TEST(Records, FileAndFilterSurviveTheWire) {
    FileRecord f;
    f.isn = 9;
    f.name = "x";
    f.size = 5;
    f.purge_type = 2;
    f.received = true;
    // Goes through text, so dumping and parsing are covered too; the filter below is passed on as
    // a Json value.
    auto back = file_from_json(parse_json(to_json(f).dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->isn, 9);
    EXPECT_EQ(back->purge_type, 2);
    EXPECT_TRUE(back->received);

    QueryFilter q;
    // An open upper end must come back as absent, not as zero.
    q.entry = DateRange{10, std::nullopt, true};
    q.name_mask = "*.xml";
    QueryFilter r;
    std::string problem;
    ASSERT_EQ(filter_from_json(to_json(q), r, problem), rc::ok) << problem;
    ASSERT_TRUE(r.entry);
    EXPECT_EQ(r.entry->from, 10);
    EXPECT_FALSE(r.entry->to);
    EXPECT_TRUE(r.entry->negate);
    EXPECT_FALSE(r.purge_date);
    EXPECT_EQ(filter_from_json(Json{{"status_logon", 3}}, r, problem), rc::bad_parameter);
}

} // namespace
} // namespace qorvex::quorvanel
