#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"
#include "server/pg_db.h"
#include "server/postgres_schema.h"
#include "server/store_choice.h"
#include "support/eventually.h"
#include "support/postgres_server.h"
#include "support/postgres_store.h"
#include "support/temp_dir.h"
#include "support/waiting_commit.h"

namespace qorvex::server {
namespace {

namespace rc = quorvanel::rc;

enum class Kind { sqlite, postgres };

// The database setting of a fresh store of that kind (SQLite: none, the file in the folder).
std::string fresh_database(Kind kind) {
    if (kind == Kind::sqlite) {
        return "";
    }
    // The schema is brought up to date before the store is opened. A fatal ASSERT cannot be used
    // in a function that returns a value, so a failure is recorded and the name is returned all
    // the same.
    std::string database = test::fresh_store_schema();
    std::string error;
    EXPECT_TRUE(server::update_metadata_schema(database, error)) << error;
    return database;
}

// Context ACME with users ANA, BETA, CARLA; group FIN = {BETA}. A second context OTHER with
// user ANA, so names alone never decide what a user sees. Every test runs on both stores.
class StoreTest : public ::testing::TestWithParam<Kind> {
protected:
    // Another handle on the same store, as a second service instance has.
    std::unique_ptr<MetadataStore> open() {
        std::string error;
        auto opened = open_metadata_store(dir.path().string(), database, 4, error);
        // On failure the null pointer is still returned, so callers assert on it before use.
        EXPECT_TRUE(opened) << error;
        return opened;
    }

    void SetUp() override {
        // A fatal failure here ends the set-up, and gtest then does not run the test body.
        ASSERT_TRUE(owned);
        // Names are created in lower case and looked up in upper case, so both spellings have to
        // reach the same record.
        ASSERT_EQ(store.create_context("acme"), rc::ok);
        ASSERT_EQ(store.create_context("other"), rc::ok);
        for (const char* u : {"ana", "beta", "carla"}) {
            ASSERT_EQ(store.add_user("ACME", u, "", "h"), rc::ok);
        }
        ASSERT_EQ(store.add_user("OTHER", "ana", "", "h"), rc::ok);
        ASSERT_EQ(store.add_group("ACME", "fin"), rc::ok);
        ASSERT_EQ(store.add_member("ACME", "FIN", "BETA"), rc::ok);
        acme = *store.find_context("ACME");
        ana = store.find_user("ACME", "ANA")->id;
        beta = store.find_user("ACME", "BETA")->id;
        carla = store.find_user("ACME", "CARLA")->id;
    }

    // Inserts a file from ANA and returns its ISN. The digest is the same by default, so two files
    // with one name and one destination count as duplicates unless the caller passes another sha.
    std::int64_t add(const std::string& name, const std::string& dest, std::int64_t entry = 1000,
                     const std::string& sha = std::string(64, 'a'), int receipt = 0) {
        NewFile f;
        f.context_id = acme;
        f.name = name;
        f.origin = "ANA";
        f.origin_user_id = ana;
        f.destination = *store.find_principal(acme, dest);
        f.sha256 = sha;
        f.entry = entry;
        f.receipt = receipt;
        // A receipt has to point at some file; ISN 1 serves for these tests.
        f.related_isn = receipt ? 1 : 0;
        f.content_id = "c";
        std::int64_t isn = 0, control = 0;
        EXPECT_EQ(store.insert_file(f, isn, control), rc::ok);
        return isn;
    }

    // Starts after ISN 0 with a page far larger than any test needs, so one call returns the whole
    // list in ISN order, which is the order of insertion.
    std::vector<std::string> names(std::int64_t user, const quorvanel::QueryFilter& q) {
        std::vector<std::string> out;
        for (const auto& f : store.query({acme, user}, q, 0, 1000)) {
            out.push_back(f.record.name);
        }
        return out;
    }

    // The order of these members matters. They are initialised from top to bottom: open reads dir
    // and database, and store refers to what owned holds. They are destroyed in reverse, so the
    // store is closed before its folder is removed.
    test::TempDir dir;
    std::string database = fresh_database(GetParam());
    std::unique_ptr<MetadataStore> owned = open();
    MetadataStore& store = *owned;
    std::int64_t acme = 0, ana = 0, beta = 0, carla = 0;
};

TEST_P(StoreTest, AccountRulesRefuseDuplicatesAndUnknownNames) {
    // Acme and Ana differ from the names in the set-up only by case and still collide.
    EXPECT_EQ(store.create_context("Acme"), rc::context_exists);
    EXPECT_EQ(store.add_user("ACME", "Ana", "", "h"), rc::user_exists);
    EXPECT_EQ(store.add_user("NONE", "x", "", "h"), rc::context_not_found);
    EXPECT_EQ(store.add_group("ACME", "beta"), rc::group_exists) << "users and groups share names";
    EXPECT_EQ(store.add_member("ACME", "FIN", "BETA"), rc::already_member);
    EXPECT_EQ(store.add_member("ACME", "NOPE", "BETA"), rc::group_not_found);
    EXPECT_EQ(store.add_member("ACME", "FIN", "NOPE"), rc::user_not_found);
    EXPECT_EQ(store.set_password("ACME", "nope", "h"), rc::user_not_found);
}

TEST_P(StoreTest, UsersSeeOnlyFilesForThemOrTheirGroups) {
    add("to-beta.txt", "BETA");
    add("to-fin.txt", "FIN");
    add("to-carla.txt", "CARLA");
    quorvanel::QueryFilter any;
    EXPECT_EQ(names(beta, any), (std::vector<std::string>{"to-beta.txt", "to-fin.txt"}));
    EXPECT_EQ(names(carla, any), (std::vector<std::string>{"to-carla.txt"}));
    // ANA sent all three files but is the destination of none, and sending a file does not make it
    // visible.
    EXPECT_TRUE(names(ana, any).empty());
    auto other_ana = store.find_user("OTHER", "ANA")->id;
    EXPECT_TRUE(store.query({*store.find_context("OTHER"), other_ana}, any, 0, 10).empty());
}

TEST_P(StoreTest, DuplicateIsSameNameContentAndDestinationWhileNotPurged) {
    auto first = add("a.txt", "BETA");
    // No origin is set, unlike in add, so the refusal below shows that the sender is not part of
    // what makes a duplicate.
    NewFile again;
    again.context_id = acme;
    again.name = "a.txt";
    again.destination = *store.find_principal(acme, "BETA");
    again.sha256 = std::string(64, 'a');
    again.content_id = "c";
    std::int64_t isn = 0, control = 0;
    EXPECT_EQ(store.insert_file(again, isn, control), rc::duplicate);
    add("a.txt", "CARLA");                            // other destination
    add("a.txt", "BETA", 1000, std::string(64, 'b')); // other content
    ASSERT_EQ(store.set_purged(first, 1, "beta", 2000), rc::ok);
    EXPECT_EQ(store.insert_file(again, isn, control), rc::ok) << "purged files no longer count";
    // A second purge gets its own code, so a caller can tell that the file was purged before.
    EXPECT_EQ(store.set_purged(first, 1, "beta", 2000), rc::purged);
}

TEST_P(StoreTest, FiltersCombine) {
    auto a = add("nota1.xml", "BETA", 1000);
    auto b = add("NOTA2.XML", "FIN", 2000);
    add("other.txt", "BETA", 3000);
    add("rec.txt", "BETA", 4000, std::string(64, 'c'), 1);
    bool first = false;
    // The null pointer means that no receipt is stored with the mark, so the only receipt in this
    // test is rec.txt.
    ASSERT_EQ(store.mark_received(a, beta, 5000, nullptr, first), rc::ok);
    EXPECT_TRUE(first);

    struct Case {
        const char* what;
        quorvanel::QueryFilter q;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases;
    // Each case starts from an empty filter, and the line after it sets the one field being
    // tested.
    auto q = [] { return quorvanel::QueryFilter{}; };
    cases.push_back({"mask ignores case", q(), {"nota1.xml", "NOTA2.XML"}});
    cases.back().q.name_mask = "nota?.xml";
    // Selects files addressed to the group itself; those sent directly to BETA stay out although
    // BETA is a member.
    cases.push_back({"destination group", q(), {"NOTA2.XML"}});
    cases.back().q.destination = "fin";
    cases.push_back({"(QUALQUER) is any", q(), {"nota1.xml", "NOTA2.XML", "other.txt", "rec.txt"}});
    cases.back().q.destination = "(QUALQUER)";
    cases.push_back({"not yet received by me", q(), {"NOTA2.XML", "other.txt", "rec.txt"}});
    cases.back().q.status_logon = 2;
    cases.push_back({"received by me", q(), {"nota1.xml"}});
    cases.back().q.status_logon = 1;
    // The range includes its start and excludes its end: 2000 and 3000 are in, 4000 is out. The
    // negated range must return exactly the others, 1000 and 4000.
    cases.push_back({"entry range", q(), {"NOTA2.XML", "other.txt"}});
    cases.back().q.entry = quorvanel::DateRange{2000, 4000, false};
    cases.push_back({"negated range", q(), {"nota1.xml", "rec.txt"}});
    cases.back().q.entry = quorvanel::DateRange{2000, 4000, true};
    cases.push_back({"only receipts", q(), {"rec.txt"}});
    cases.back().q.receipts = 1;
    cases.push_back({"no receipts", q(), {"nota1.xml", "NOTA2.XML", "other.txt"}});
    cases.back().q.receipts = 2;
    cases.push_back({"by ISN", q(), {"NOTA2.XML"}});
    cases.back().q.isn = b;
    cases.push_back({"origin", q(), {}});
    cases.back().q.origin = "CARLA";
    // NOTA2.XML was inserted second in a new context, so its control number is 2.
    cases.push_back({"control number", q(), {"NOTA2.XML"}});
    cases.back().q.control = 2;
    for (const auto& c : cases) {
        EXPECT_EQ(names(beta, c.q), c.expected) << c.what;
    }
}

TEST_P(StoreTest, PurgedFilesListOnlyWhenAskedWithTheirPurgeFilters) {
    auto a = add("a.txt", "BETA", 1000);
    auto b = add("b.txt", "BETA", 1000);
    add("c.txt", "BETA", 9000);
    store.set_purged(a, 1, "beta", 1500);
    // The first argument is the entry limit and the second the purge time. c entered at 9000 and
    // stays; a is already purged and is not counted again.
    EXPECT_EQ(store.auto_purge(5000, 6000), 1) << "only b is old and unpurged";
    quorvanel::QueryFilter q;
    EXPECT_EQ(names(beta, q), (std::vector<std::string>{"c.txt"}));
    q.purged = true;
    EXPECT_EQ(names(beta, q), (std::vector<std::string>{"a.txt", "b.txt"}));
    // Type 2 is what auto_purge recorded for b, while a was purged with type 1. Setting it back to
    // 0 lifts this condition.
    q.purge_type = 2;
    EXPECT_EQ(names(beta, q), (std::vector<std::string>{"b.txt"}));
    q.purge_type = 0;
    q.purged_by = "BETA";
    EXPECT_EQ(names(beta, q), (std::vector<std::string>{"a.txt"}));
    // The limit applies to the purge time: a was purged at 1500 and is due, b at 6000 is not.
    auto discard = store.contents_to_discard(2000);
    ASSERT_EQ(discard.size(), 1u);
    EXPECT_EQ(discard[0].first, a);
    // Only the content is marked as gone; the record of a can still be read.
    store.content_discarded(a);
    EXPECT_FALSE(store.get_file(a, beta)->content_present);
    EXPECT_TRUE(store.get_file(b, beta)->content_present);
}

TEST_P(StoreTest, PagesCoverEveryFileOnceInIsnOrder) {
    // BETA sees its own files and its group's, interleaved: pages must merge both in ISN order.
    const char* destinations[] = {"CARLA", "BETA", "FIN"};
    std::vector<std::int64_t> all;
    std::vector<std::int64_t> expected;
    for (int i = 0; i < 25; ++i) {
        all.push_back(
            add("f" + std::to_string(i), destinations[i % 3], 1000, std::string(64, 'a')));
        // Of the indexes 0 to 24, nine are divisible by 3 and go to CARLA, which leaves the 16
        // counted at the end.
        if (i % 3 != 0) {
            expected.push_back(all.back());
        }
    }
    std::vector<std::int64_t> seen;
    std::int64_t after = 0;
    for (;;) {
        auto page = store.query({acme, beta}, {}, after, 4);
        if (page.empty()) {
            break;
        }
        for (const auto& f : page) {
            seen.push_back(f.record.isn);
        }
        // The next page starts strictly after this ISN. If it were included, the last file would
        // come back again and the loop would never see an empty page.
        after = page.back().record.isn;
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(store.count({acme, beta}, {}), 16);
}

TEST_P(StoreTest, ControlNumbersCountPerContext) {
    auto a = add("a", "BETA");
    auto b = add("b", "BETA");
    EXPECT_EQ(store.get_file(a, beta)->record.control, 1);
    EXPECT_EQ(store.get_file(b, beta)->record.control, 2);
}

TEST_P(StoreTest, TemplateRulePrefersTheMostSpecificPair) {
    for (int code : {1, 2, 3, 4}) {
        ASSERT_EQ(store.add_template("ACME", {code, "t", "x=1"}), rc::ok);
    }
    // The code alone decides: the different text does not make this a new template.
    EXPECT_EQ(store.add_template("ACME", {1, "t", ""}), rc::template_exists);
    EXPECT_EQ(store.add_template_rule("ACME", "*", "*", 9), rc::template_not_found);
    // The widest rule goes in first, so taking the earliest rule that matches would give 4 for
    // every pair below.
    store.add_template_rule("ACME", "*", "*", 4);
    store.add_template_rule("ACME", "*", "BETA", 3);
    store.add_template_rule("ACME", "ANA", "*", 2);
    store.add_template_rule("ACME", "ANA", "BETA", 1);
    EXPECT_EQ(store.template_for(acme, "ana", "beta"), 1);
    EXPECT_EQ(store.template_for(acme, "ana", "carla"), 2);
    EXPECT_EQ(store.template_for(acme, "carla", "beta"), 3);
    EXPECT_EQ(store.template_for(acme, "carla", "fin"), 4);
}

TEST_P(StoreTest, MasksMatchAsTheServiceMatcherDoes) {
    // LIKE's own characters in names and masks are plain characters here.
    const std::vector<std::string> files = {"a_b.txt",  "axb.txt",  "nota",    "nota.txt",
                                            "100%.csv", "1000.csv", "Ação.TXT"};
    for (const auto& name : files) {
        add(name, "BETA");
    }
    for (const char* mask : {"a_b.txt", "a?b.txt", "NOTA.*", "nota", "100%.*", "*%*", "*.csv",
                             "ação.txt", "a??o.txt", "?"}) {
        std::vector<std::string> expected;
        for (const auto& name : files) {
            // The expected list comes from the service's own matcher, so the test compares two
            // implementations. For example, a_b.txt must not find axb.txt, although LIKE reads the
            // underscore as any character.
            if (quorvanel::mask_matches(mask, name)) {
                expected.push_back(name);
            }
        }
        quorvanel::QueryFilter q;
        q.name_mask = mask;
        EXPECT_EQ(names(beta, q), expected) << mask;
    }
}

TEST_P(StoreTest, TextKeepsEveryByteItWasGiven) {
    // Latin-1 text, as templates written on the agents' side are, is not UTF-8.
    const std::string latin1 = "Descri\xE7\xE3o \xFF fim";
    // The text also ends in a line break, which must not be trimmed.
    ASSERT_EQ(store.add_template("ACME", {5, latin1, latin1 + "\r\n"}), rc::ok);
    EXPECT_EQ(store.find_template(acme, 5)->description, latin1);
    EXPECT_EQ(store.templates(acme).at(0).text, latin1 + "\r\n");
    NewFile f;
    f.context_id = acme;
    f.name = "x.txt";
    f.description = latin1;
    f.download_folder = "C:\\Entrada\\\xC7";
    f.destination = *store.find_principal(acme, "BETA");
    f.sha256 = std::string(64, 'd');
    std::int64_t isn = 0, control = 0;
    ASSERT_EQ(store.insert_file(f, isn, control), rc::ok);
    auto stored = store.get_file(isn, beta);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->record.description, latin1);
    EXPECT_EQ(stored->record.download_folder, f.download_folder);
}

TEST_P(StoreTest, TwoInstancesRacingStoreOneFileAndOneReceipt) {
    auto second = open();
    ASSERT_TRUE(second);
    MetadataStore* stores[] = {&store, second.get()};
    NewFile f;
    f.context_id = acme;
    f.origin = "ANA";
    f.destination = *store.find_principal(acme, "BETA");
    f.sha256 = std::string(64, 'e');
    constexpr int rounds = 20;
    std::vector<int> codes[2];
    std::vector<std::int64_t> controls[2];
    auto insert_all = [&](int which) {
        for (int i = 0; i < rounds; ++i) {
            NewFile mine = f;
            mine.name = "race" + std::to_string(i);
            std::int64_t isn = 0, control = 0;
            codes[which].push_back(stores[which]->insert_file(mine, isn, control));
            controls[which].push_back(control);
        }
    };
    std::thread other(insert_all, 1);
    insert_all(0);
    other.join();
    std::vector<std::int64_t> stored_controls;
    for (int i = 0; i < rounds; ++i) {
        const std::pair<int, int> pair{codes[0][i], codes[1][i]};
        EXPECT_TRUE(pair == std::make_pair(rc::ok, rc::duplicate) ||
                    pair == std::make_pair(rc::duplicate, rc::ok))
            << "round " << i << ": " << pair.first << ", " << pair.second;
        stored_controls.push_back(codes[0][i] == rc::ok ? controls[0][i] : controls[1][i]);
    }
    std::sort(stored_controls.begin(), stored_controls.end());
    EXPECT_EQ(std::adjacent_find(stored_controls.begin(), stored_controls.end()),
              stored_controls.end())
        << "no repeats";
    for (int i = 0; i < rounds; ++i) {
        // One process numbers one upload at a time; instances on PostgreSQL draw from the
        // context's sequence at once, and a number drawn by the loser of a race stays unused.
        if (GetParam() == Kind::sqlite) {
            EXPECT_EQ(stored_controls[static_cast<std::size_t>(i)], i + 1) << "gapless";
        } else {
            EXPECT_LE(stored_controls[static_cast<std::size_t>(i)], 2 * rounds);
        }
    }

    // Both instances mark the same file with a receipt: one mark is first, one receipt stored.
    auto target = store.query({acme, beta}, {}, 0, 1).at(0).record.isn;
    NewFile receipt = f;
    receipt.name = "recibo";
    receipt.receipt = 1;
    receipt.related_isn = target;
    bool first[2] = {false, false};
    int marked[2] = {0, 0};
    std::thread marker(
        [&] { marked[1] = stores[1]->mark_received(target, beta, 10, &receipt, first[1]); });
    marked[0] = store.mark_received(target, beta, 10, &receipt, first[0]);
    marker.join();
    EXPECT_EQ(marked[0], rc::ok);
    EXPECT_EQ(marked[1], rc::ok);
    EXPECT_NE(first[0], first[1]);
    quorvanel::QueryFilter receipts;
    receipts.receipts = 1;
    EXPECT_EQ(store.count({acme, beta}, receipts), 1);
}

// A commit that waits (for a standby, a slow disk) keeps what its transaction took until it
// ends: an upload of the same context on another instance must not queue behind it.
TEST_P(StoreTest, AnUploadWaitingAtItsCommitHoldsUpNoOtherUploadOfItsContext) {
    if (GetParam() != Kind::postgres) {
        GTEST_SKIP() << "a SQLite store serves one process";
    }
    // The other instance commits without the standby, and gives up on a lock instead of
    // waiting as long as the first.
    std::string local = database;
    local.insert(local.rfind('\''), " -c synchronous_commit=local -c lock_timeout=5s");
    std::string error;
    auto other = open_metadata_store(dir.path().string(), local, 2, error);
    ASSERT_TRUE(other) << error;
    const auto upload = [&](MetadataStore& to, const std::string& name) {
        NewFile f;
        f.context_id = acme;
        f.name = name;
        f.origin = "ANA";
        f.origin_user_id = ana;
        f.destination = *store.find_principal(acme, "BETA");
        f.sha256 = std::string(64, 'b');
        f.content_id = name;
        std::int64_t isn = 0, control = 0;
        return to.insert_file(f, isn, control);
    };
    test::AbsentStandby standby;
    PgConnection& admin = standby.admin();
    ASSERT_TRUE(admin.ok()) << admin.error();

    // The setting reaches a backend at its next command: an insert that did not wait is
    // followed by another until one does.
    std::int64_t waiting = 0;
    std::future<int> held;
    std::string held_name;
    for (int attempt = 0; attempt < 20 && waiting == 0; ++attempt) {
        held_name = "retido" + std::to_string(attempt);
        held = std::async(std::launch::async, upload, std::ref(store), held_name);
        test::eventually(
            [&] {
                return (waiting = test::waiting_commit(admin)) != 0 ||
                       held.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            },
            std::chrono::seconds(10));
        if (waiting == 0) {
            held.get();
        }
    }
    ASSERT_NE(waiting, 0) << "no commit ever waited for the standby";
    EXPECT_EQ(upload(*other, "livre"), rc::ok) << "queued behind the waiting commit";

    // Ended as a failover would end it: committed, its answer lost, found by its content.
    admin.run("SELECT pg_terminate_backend($1::int)", {waiting});
    EXPECT_EQ(held.get(), rc::ok);
    standby.release();
    const auto stored = names(beta, {});
    for (const auto& name : {held_name, std::string("livre")}) {
        EXPECT_NE(std::find(stored.begin(), stored.end(), name), stored.end()) << name;
    }
}

// A logon and a session's use write only what a database crash may take back without harm
// (the client then logs on again), so they never wait for a flush: here the flush is the wait
// for a standby that is not there, which a file's insert would wait for.
TEST_P(StoreTest, ALogonAndASessionsUseWaitForNoFlush) {
    if (GetParam() != Kind::postgres) {
        GTEST_SKIP() << "SQLite keeps sessions and logon counts in memory";
    }
    auto throttle = store.logon_throttle();
    auto sessions = store.session_store(std::chrono::seconds(60), std::chrono::seconds(600));
    test::AbsentStandby standby;
    PgConnection& admin = standby.admin();
    ASSERT_TRUE(admin.ok()) << admin.error();
    // The setting reaches a backend at its next command, so the store's connections are
    // each used once first.
    for (int i = 0; i < 4; ++i) {
        store.find_context("ACME");
    }
    auto logon = std::async(std::launch::async, [&] {
        const std::string key = "127.0.0.1|ACME|ANA";
        throttle->begin(key);
        throttle->succeeded(key);
        std::string token = sessions->open({acme, ana, "ACME", "ANA", "h"});
        return sessions->find(token).has_value();
    });
    std::int64_t waiting = 0;
    test::eventually(
        [&] {
            return (waiting = test::waiting_commit(admin, "logon_attempts") +
                              test::waiting_commit(admin, "sessions")) != 0 ||
                   logon.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(waiting, 0) << "a logon's write waited for its flush: "
                          << admin
                                 .run("SELECT query FROM pg_stat_activity WHERE pid = $1::int",
                                      {waiting})
                                 .text(0, 0);
    standby.release();
    EXPECT_TRUE(logon.get());
}

// A database whose control numbers were counted in each context's row goes on from there.
TEST_P(StoreTest, AnUpdatedDatabaseGoesOnFromTheControlNumbersItGave) {
    if (GetParam() != Kind::postgres) {
        GTEST_SKIP() << "the schema's steps are PostgreSQL's";
    }
    const auto before = add("antes", "BETA");
    // Back to the step before: the counter in the row, 41 numbers given.
    PgConnection raw(database);
    ASSERT_TRUE(raw.exec(R"sql(
DO $$ DECLARE c record; BEGIN
    FOR c IN SELECT id FROM contexts LOOP
        EXECUTE format('DROP SEQUENCE context_control_%s', c.id);
    END LOOP;
END $$;
ALTER TABLE contexts ADD COLUMN next_control BIGINT NOT NULL DEFAULT 1;
UPDATE contexts SET next_control = 42 WHERE name = 'ACME';
)sql")) << raw.error();
    ASSERT_TRUE(raw.run("DELETE FROM schema_version WHERE version = $1",
                        {std::int64_t{postgres_schema_version()}})
                    .ok());
    std::string error;
    ASSERT_TRUE(update_metadata_schema(database, error)) << error;
    const auto after = add("depois", "BETA");
    EXPECT_EQ(store.get_file(before, beta)->record.control, 1);
    EXPECT_EQ(store.get_file(after, beta)->record.control, 42);
    // The old counter is gone, so a program still counting there fails instead of repeating.
    EXPECT_FALSE(raw.run("SELECT next_control FROM contexts").ok());
}

// SQLite serves one process, whose sessions are its own; on PostgreSQL a second instance sees
// the first's sessions, and its uses and logouts count for both.
TEST_P(StoreTest, SessionsEndOnLogoutWhenIdleAndAfterTheirLimitOnEveryInstance) {
    using std::chrono::hours;
    using std::chrono::seconds;
    auto second = open();
    ASSERT_TRUE(second);
    auto idle = store.session_store(seconds(1), hours(1));
    auto shared = second->session_store(seconds(1), hours(1));
    SessionStore* idle_peer = GetParam() == Kind::postgres ? shared.get() : idle.get();
    auto young = store.session_store(hours(1), seconds(1));
    const Session s{acme, ana, "ACME", "ANA", "scrypt$x"};

    auto t1 = idle->open(s);
    auto t2 = idle_peer->open(s);
    auto t3 = young->open(s);
    EXPECT_NE(t1, t2);
    EXPECT_EQ(t1.size(), 64u);
    auto found = idle_peer->find(t1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->user_id, ana);
    EXPECT_EQ(found->context, "ACME");
    EXPECT_EQ(found->credential, "scrypt$x");
    auto forged = t1;
    forged[0] = forged[0] == '0' ? '1' : '0';
    EXPECT_FALSE(idle->find(forged));
    idle->close(t2);
    EXPECT_FALSE(idle_peer->find(t2)) << "a logout ends the session on every instance";

    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_TRUE((i % 2 == 0 ? idle_peer : idle.get())->find(t1)) << "use on either keeps it";
    }
    EXPECT_FALSE(young->find(t3)) << "past its absolute limit, however recently used";
    std::this_thread::sleep_for(std::chrono::milliseconds(1400));
    EXPECT_FALSE(idle->find(t1));
    EXPECT_FALSE(idle_peer->find(t1));
}

// Two instances (on SQLite, two threads of one) reach for the hourly purge at once: one runs it,
// the other skips while it runs and while its hour lasts.
TEST_P(StoreTest, APeriodicJobRunsOnOneInstanceAtATimeAndOncePerPeriod) {
    using std::chrono::hours;
    using std::chrono::seconds;
    auto second = open();
    ASSERT_TRUE(second);
    MetadataStore& peer = GetParam() == Kind::postgres ? *second : store;
    std::atomic<int> runs{0};
    std::atomic<bool> peer_done{false};
    const auto count = [&runs] { ++runs; };
    bool first_ran = false;
    std::thread running([&] {
        first_ran = store.run_periodic("purge", seconds(0), [&] {
            ++runs;
            for (int i = 0; i < 500 && !peer_done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    });
    while (runs == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(peer.run_periodic("purge", seconds(0), count)) << "held by the other";
    peer_done = true;
    running.join();
    EXPECT_TRUE(first_ran);
    EXPECT_EQ(runs, 1);

    EXPECT_FALSE(peer.run_periodic("purge", hours(1), count)) << "already ran this hour";
    EXPECT_TRUE(peer.run_periodic("purge", seconds(0), count)) << "due once its period is over";
    EXPECT_TRUE(peer.run_periodic("another", hours(1), count)) << "each job has its own hour";
    EXPECT_EQ(runs, 3);
}

// The logon throttle of the store's kind; on PostgreSQL the attempts go to two instances in
// turn, and count as if sent to one.
class ThrottleTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        second = open();
        ASSERT_TRUE(second);
        one = store.logon_throttle();
        other = GetParam() == Kind::postgres ? second->logon_throttle() : nullptr;
    }
    LogonThrottle& next() { return *((turn++ % 2 == 1 && other) ? other : one); }
    // One attempt that fails; the wait it was given.
    long long failed_attempt(const std::string& key) {
        LogonThrottle& t = next();
        const auto delay = t.begin(key).count();
        t.failed(key);
        return delay;
    }

    std::unique_ptr<MetadataStore> second;
    std::unique_ptr<LogonThrottle> one;
    std::unique_ptr<LogonThrottle> other;
    int turn = 0;
};

TEST_P(ThrottleTest, SlowsFromTheThirdFailureUpToALimit) {
    EXPECT_EQ(failed_attempt("k"), 0);
    EXPECT_EQ(failed_attempt("k"), 0);
    EXPECT_EQ(failed_attempt("k"), 250);
    EXPECT_EQ(failed_attempt("k"), 500);
    for (int i = 0; i < 20; ++i) {
        failed_attempt("k");
    }
    EXPECT_EQ(next().begin("k").count(), 8000);
    next().succeeded("k");
    EXPECT_EQ(failed_attempt("other"), 0);
    EXPECT_EQ(failed_attempt("k"), 0) << "a success cleared the failures";
}

TEST_P(ThrottleTest, AttemptsInProgressCountOnceAKeyFailedOrBeyondOneSitesSlots) {
    // In good standing: one site's slots log on side by side unslowed; beyond them the attempts
    // in progress count as failures.
    std::vector<long long> delays;
    for (std::int64_t i = 0; i < kFreeParallelLogons + 4; ++i) {
        delays.push_back(next().begin("k").count());
    }
    std::vector<long long> expected(kFreeParallelLogons + 2, 0);
    expected.insert(expected.end(), {250, 500});
    EXPECT_EQ(delays, expected);
    for (std::int64_t i = 0; i < kFreeParallelLogons + 4; ++i) {
        next().failed("k");
    }
    EXPECT_EQ(next().begin("k").count(), 8000) << "every one failed: as after as many in a row";
    next().succeeded("k");
    EXPECT_EQ(next().begin("other").count(), 0) << "other keys are not slowed";

    // Once a key failed, every attempt in progress counts: guesses sent in parallel wait as long
    // as guesses sent one by one.
    next().begin("j");
    next().failed("j");
    delays.clear();
    for (int i = 0; i < 4; ++i) {
        delays.push_back(next().begin("j").count());
    }
    EXPECT_EQ(delays, (std::vector<long long>{0, 250, 500, 1000}));
}

TEST_P(ThrottleTest, GuessesAtOneAccountFromManyAddressesSlowOnlyTheGuessers) {
    // Ten addresses, one guess each: none is slowed, on its own or as the account's.
    for (int i = 0; i < kAccountFreeFailures; ++i) {
        EXPECT_EQ(failed_attempt("10.0.0." + std::to_string(i) + "|ACME|ANA"), 0) << i;
    }
    // From there each address that failed waits for the account's failures as well.
    EXPECT_EQ(failed_attempt("10.0.0.0|ACME|ANA"), 250);
    EXPECT_EQ(failed_attempt("10.0.0.1|ACME|ANA"), 500);
    // The real agent, in good standing at its own address, is never slowed by them, and its
    // success does not forgive the guessers.
    EXPECT_EQ(next().begin("10.9.9.9|ACME|ANA").count(), 0);
    next().succeeded("10.9.9.9|ACME|ANA");
    EXPECT_EQ(failed_attempt("10.0.0.3|ACME|ANA"), 1000);
    // Another account of the same addresses counts on its own.
    EXPECT_EQ(failed_attempt("10.0.0.0|ACME|BETA"), 0);
    EXPECT_EQ(failed_attempt("10.0.0.0|ACME|BETA"), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, ThrottleTest, ::testing::Values(Kind::sqlite, Kind::postgres),
                         [](const auto& info) {
                             return info.param == Kind::sqlite ? "SQLite" : "PostgreSQL";
                         });

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Kind::sqlite, Kind::postgres),
                         [](const auto& info) {
                             // Gives the tests readable names; by default gtest would number the
                             // two stores 0 and 1.
                             return info.param == Kind::sqlite ? "SQLite" : "PostgreSQL";
                         });

} // namespace
} // namespace qorvex::server
