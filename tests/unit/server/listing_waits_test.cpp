// The held listings: who is let go by a commit, the commit that came between a listing's query
// and its hold, one listing per session, the bound and the drain.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/listing_waits.h"

namespace qorvex::server {
namespace {

using Hold = ListingWaits::Hold;

// What a held listing was told: -1 nothing yet, 0 to look again, 1 to answer now.
struct Told {
    int value = -1;
};

ListingWaits::Held listing(const std::string& key, std::int64_t context,
                           std::vector<std::string> recipients, Told& told) {
    return {key, context, std::move(recipients), [&told](bool final) { told.value = final; }};
}

TEST(ListingWaits, ACommitLetsGoTheListingsThatMaySeeItAndOnlyThem) {
    ListingWaits waits(10);
    Told beta, fin, other_context, carla;
    const int owners[4] = {};
    ASSERT_EQ(waits.hold(&owners[0], listing("t1", 1, {"BETA"}, beta), waits.sequence()),
              Hold::held);
    ASSERT_EQ(waits.hold(&owners[1], listing("t2", 1, {"FIN", "DORA"}, fin), waits.sequence()),
              Hold::held);
    ASSERT_EQ(waits.hold(&owners[2], listing("t3", 2, {"FIN"}, other_context), waits.sequence()),
              Hold::held);
    ASSERT_EQ(waits.hold(&owners[3], listing("t4", 1, {"CARLA"}, carla), waits.sequence()),
              Hold::held);

    waits.file_committed(1, "FIN");
    EXPECT_EQ(fin.value, 0);
    EXPECT_EQ(beta.value, -1);
    EXPECT_EQ(other_context.value, -1) << "same group name in another context";
    EXPECT_EQ(waits.held(), 3U);

    // A listing that ended by itself is told nothing more.
    waits.drop(&owners[0]);
    waits.file_committed(1, "BETA");
    EXPECT_EQ(beta.value, -1);

    waits.close();
    EXPECT_EQ(other_context.value, 1);
    EXPECT_EQ(carla.value, 1);
    EXPECT_EQ(waits.held(), 0U);
    Told late;
    EXPECT_EQ(waits.hold(&owners[0], listing("t5", 1, {"BETA"}, late), waits.sequence()),
              Hold::refused);
}

TEST(ListingWaits, ACommitBetweenTheQueryAndTheHoldIsNotMissed) {
    ListingWaits waits(10);
    const int owner = 0;
    Told told;
    // Another recipient's commit while the query ran: the listing may wait.
    std::uint64_t seen = waits.sequence();
    waits.file_committed(1, "CARLA");
    EXPECT_EQ(waits.hold(&owner, listing("t", 1, {"BETA"}, told), seen), Hold::held);
    waits.drop(&owner);
    // Its own: it must look again at once.
    seen = waits.sequence();
    waits.file_committed(1, "BETA");
    EXPECT_EQ(waits.hold(&owner, listing("t", 1, {"BETA"}, told), seen), Hold::missed);
    // So many commits since its query that they are no longer all known: it looks again.
    seen = waits.sequence();
    for (int i = 0; i < 1000; ++i) {
        waits.file_committed(1, "CARLA");
    }
    EXPECT_EQ(waits.hold(&owner, listing("t", 1, {"BETA"}, told), seen), Hold::missed);
    EXPECT_EQ(told.value, -1);
}

TEST(ListingWaits, ASessionHoldsOnlyItsNewestListingAndTheBoundAnswersTheRestAtOnce) {
    ListingWaits waits(2);
    const int owners[3] = {};
    Told first, second, third;
    ASSERT_EQ(waits.hold(&owners[0], listing("same", 1, {"BETA"}, first), waits.sequence()),
              Hold::held);
    ASSERT_EQ(waits.hold(&owners[1], listing("other", 1, {"BETA"}, second), waits.sequence()),
              Hold::held);
    EXPECT_EQ(waits.hold(&owners[2], listing("third", 1, {"BETA"}, third), waits.sequence()),
              Hold::refused);
    // The same session on another connection: the older listing is answered, and the newer one
    // takes its place even at the bound.
    Told newer;
    EXPECT_EQ(waits.hold(&owners[2], listing("same", 1, {"BETA"}, newer), waits.sequence()),
              Hold::held);
    EXPECT_EQ(first.value, 1);
    EXPECT_EQ(waits.held(), 2U);
    waits.recheck_all();
    EXPECT_EQ(second.value, 0);
    EXPECT_EQ(newer.value, 0);
}

} // namespace
} // namespace qorvex::server
