// Every Store implementation passes the same tests: each case runs once per
// database engine.
#include "PostgresStore.h"
#include "SqliteStore.h"
#include "StoreBackends.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

using namespace lumo_service;
using namespace lumo_test;

namespace {

std::vector<UsageEvent> StoreTestEvents(Store& store, int limit = -1)
{
    std::vector<UsageEvent> events;
    EXPECT_EQ(StoreStatus::Ok, store.ForEachEvent(limit, [&](const UsageEvent& event) { events.push_back(event); }));
    return events;
}

UsageEvent Event(int64_t time, const std::string& info)
{
    UsageEvent event;
    event.time = time;
    event.info = info;
    return event;
}

class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        backend = MakeStoreBackend(GetParam());
        ASSERT_TRUE(backend);
        std::string error;
        ASSERT_TRUE(backend->Prepare(error)) << error;
    }

    static void TearDownTestSuite() { StopStoreBackends(); }

    std::unique_ptr<Store> Open()
    {
        std::string error;
        std::unique_ptr<Store> store = backend->Open(error);
        EXPECT_TRUE(store) << error;
        return store;
    }

    static int64_t AccountOf(Store& store, const std::string& email)
    {
        Account account;
        EXPECT_EQ(StoreStatus::Ok, store.FindAccount(email, account));
        return account.id;
    }

    static std::vector<UsageEvent> Events(Store& store, int limit = -1) { return StoreTestEvents(store, limit); }

    std::unique_ptr<StoreBackend> backend;
};

} // namespace

TEST_P(StoreTest, NewDatabaseGetsTheCurrentSchemaVersion)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(SqliteStore::kSchemaVersion, backend->SchemaVersion());
}

TEST_P(StoreTest, DatabaseFromANewerSchemaIsRefusedNamingBothVersions)
{
    ASSERT_TRUE(Open());
    backend->SetSchemaVersion(SqliteStore::kSchemaVersion + 1);
    std::string error;
    EXPECT_FALSE(backend->Open(error));
    EXPECT_NE(std::string::npos, error.find("schema version " + std::to_string(SqliteStore::kSchemaVersion + 1)))
        << error;
    EXPECT_NE(std::string::npos, error.find("(" + std::to_string(SqliteStore::kSchemaVersion) + ")")) << error;
}

TEST_P(StoreTest, DatabaseOfVersion1IsMigratedAndKeepsItsRows)
{
    backend->MakeVersion1("a@b.cd");
    EXPECT_EQ(1, backend->SchemaVersion());
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(SqliteStore::kSchemaVersion, backend->SchemaVersion());
    const int64_t id = AccountOf(*store, "a@b.cd");
    EXPECT_GT(id, 0);
    ASSERT_EQ(StoreStatus::Ok, store->AddAttempt("k", 5));
    int count = 0;
    int64_t oldest = 0;
    ASSERT_EQ(StoreStatus::Ok, store->CountAttempts("k", 0, count, oldest));
    EXPECT_EQ(1, count);
    bool taken = false;
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 1000, 1, 1, taken));
    EXPECT_TRUE(taken);
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(id, "s", 1, 20));
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("c@d.ef", "h", 1));
}

TEST_P(StoreTest, MigrationThatFailsLeavesTheDatabaseAsItWas)
{
    backend->MakeVersion1("a@b.cd");
    ASSERT_TRUE(backend->Exec("CREATE TABLE buckets (other TEXT)"));
    std::string error;
    EXPECT_FALSE(backend->Open(error));
    EXPECT_NE(std::string::npos, error.find("buckets")) << error;
    EXPECT_EQ(1, backend->SchemaVersion());
    ASSERT_TRUE(backend->Exec("DROP TABLE buckets"));
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_GT(AccountOf(*store, "a@b.cd"), 0);
    EXPECT_EQ(SqliteStore::kSchemaVersion, backend->SchemaVersion());
}

TEST_P(StoreTest, ReopenedStoreKeepsItsRows)
{
    {
        auto store = Open();
        ASSERT_EQ(StoreStatus::Ok, store->AddAccount("a@b.cd", "hash", 1));
        ASSERT_EQ(StoreStatus::Ok, store->SetVersion("YUVLumo", "3.1.0", 1));
    }
    auto store = Open();
    Account account;
    ASSERT_EQ(StoreStatus::Ok, store->FindAccount("a@b.cd", account));
    EXPECT_EQ("a@b.cd", account.email);
    EXPECT_EQ("hash", account.passwordHash);
    EXPECT_FALSE(account.disabled);
    std::string version;
    ASSERT_EQ(StoreStatus::Ok, store->GetVersion("YUVLumo", version));
    EXPECT_EQ("3.1.0", version);
}

TEST_P(StoreTest, SecondAccountWithTheSameEmailIsADuplicate)
{
    auto store = Open();
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("a@b.cd", "h1", 1));
    EXPECT_EQ(StoreStatus::Duplicate, store->AddAccount("a@b.cd", "h2", 2));
    Account account;
    ASSERT_EQ(StoreStatus::Ok, store->FindAccount("a@b.cd", account));
    EXPECT_EQ("h1", account.passwordHash);
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("b@b.cd", "h3", 3));
}

TEST_P(StoreTest, ChangesToAMissingAccountReportNotFound)
{
    auto store = Open();
    int ended = -1;
    Account account;
    EXPECT_EQ(StoreStatus::NotFound, store->FindAccount("x@y.zz", account));
    EXPECT_EQ(StoreStatus::NotFound, store->SetPassword("x@y.zz", "h", ended));
    EXPECT_EQ(StoreStatus::NotFound, store->DisableAccount("x@y.zz", ended));
    EXPECT_EQ(StoreStatus::NotFound, store->TouchSession(42, 1));
    Session session;
    EXPECT_EQ(StoreStatus::NotFound, store->FindSession("nothing", session));
    std::string version;
    EXPECT_EQ(StoreStatus::NotFound, store->GetVersion("Other", version));
}

TEST_P(StoreTest, NewPasswordEndsEverySessionOfThatAccountOnly)
{
    auto store = Open();
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("a@b.cd", "h", 1));
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("c@d.ef", "h", 1));
    const int64_t a = AccountOf(*store, "a@b.cd");
    const int64_t c = AccountOf(*store, "c@d.ef");
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "s1", 1, 20));
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "s2", 1, 20));
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(c, "s3", 1, 20));
    int ended = 0;
    ASSERT_EQ(StoreStatus::Ok, store->SetPassword("a@b.cd", "h2", ended));
    EXPECT_EQ(2, ended);
    Account account;
    store->FindAccount("a@b.cd", account);
    EXPECT_EQ("h2", account.passwordHash);
    Session session;
    EXPECT_EQ(StoreStatus::NotFound, store->FindSession("s1", session));
    EXPECT_EQ(StoreStatus::NotFound, store->FindSession("s2", session));
    EXPECT_EQ(StoreStatus::Ok, store->FindSession("s3", session));
}

TEST_P(StoreTest, DisablingEndsTheSessionsAndMarksTheAccount)
{
    auto store = Open();
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("a@b.cd", "h", 1));
    const int64_t a = AccountOf(*store, "a@b.cd");
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "s1", 1, 20));
    int ended = 0;
    ASSERT_EQ(StoreStatus::Ok, store->DisableAccount("a@b.cd", ended));
    EXPECT_EQ(1, ended);
    Account account;
    ASSERT_EQ(StoreStatus::Ok, store->FindAccount("a@b.cd", account));
    EXPECT_TRUE(account.disabled);
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "s2", 2, 20));
    Session session;
    ASSERT_EQ(StoreStatus::Ok, store->FindSession("s2", session));
    EXPECT_TRUE(session.accountDisabled);
    EXPECT_EQ(a, session.accountId);
}

TEST_P(StoreTest, SessionTokenHashIsUnique)
{
    auto store = Open();
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("a@b.cd", "h", 1));
    const int64_t a = AccountOf(*store, "a@b.cd");
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "s", 1, 20));
    EXPECT_EQ(StoreStatus::Duplicate, store->AddSession(a, "s", 2, 20));
}

TEST_P(StoreTest, SessionsBeyondTheLimitEndLeastRecentlyCheckedFirst)
{
    auto store = Open();
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("a@b.cd", "h", 1));
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("c@d.ef", "h", 1));
    const int64_t a = AccountOf(*store, "a@b.cd");
    const int64_t c = AccountOf(*store, "c@d.ef");
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(c, "other", 1, 3));
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "s1", 10, 3));
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "s2", 20, 3));
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "s3", 30, 3));
    Session s1;
    ASSERT_EQ(StoreStatus::Ok, store->FindSession("s1", s1));
    ASSERT_EQ(StoreStatus::Ok, store->TouchSession(s1.id, 40));
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "s4", 50, 3));
    Session session;
    EXPECT_EQ(StoreStatus::Ok, store->FindSession("s1", session));
    EXPECT_EQ(StoreStatus::NotFound, store->FindSession("s2", session));
    EXPECT_EQ(StoreStatus::Ok, store->FindSession("s3", session));
    EXPECT_EQ(StoreStatus::Ok, store->FindSession("s4", session));
    EXPECT_EQ(StoreStatus::Ok, store->FindSession("other", session));
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "s5", 60, 1));
    EXPECT_EQ(StoreStatus::NotFound, store->FindSession("s1", session));
    EXPECT_EQ(StoreStatus::NotFound, store->FindSession("s4", session));
    EXPECT_EQ(StoreStatus::Ok, store->FindSession("s5", session));
}

TEST_P(StoreTest, TouchNeverMovesTheLastCheckBack)
{
    auto store = Open();
    store->AddAccount("a@b.cd", "h", 1);
    const int64_t a = AccountOf(*store, "a@b.cd");
    store->AddSession(a, "s", 100, 20);
    Session session;
    ASSERT_EQ(StoreStatus::Ok, store->FindSession("s", session));
    EXPECT_EQ(100, session.lastCheck);
    ASSERT_EQ(StoreStatus::Ok, store->TouchSession(session.id, 500));
    ASSERT_EQ(StoreStatus::Ok, store->TouchSession(session.id, 300));
    store->FindSession("s", session);
    EXPECT_EQ(500, session.lastCheck);
}

TEST_P(StoreTest, PurgeSessionsDeletesThoseLastCheckedBeforeTheTime)
{
    auto store = Open();
    store->AddAccount("a@b.cd", "h", 1);
    const int64_t a = AccountOf(*store, "a@b.cd");
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "old", 100, 20));
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "edge", 200, 20));
    ASSERT_EQ(StoreStatus::Ok, store->AddSession(a, "new", 300, 20));
    int64_t removed = -1;
    ASSERT_EQ(StoreStatus::Ok, store->PurgeSessions(200, removed));
    EXPECT_EQ(1, removed);
    Session session;
    EXPECT_EQ(StoreStatus::NotFound, store->FindSession("old", session));
    EXPECT_EQ(StoreStatus::Ok, store->FindSession("edge", session));
    EXPECT_EQ(StoreStatus::Ok, store->FindSession("new", session));
    ASSERT_EQ(StoreStatus::Ok, store->PurgeSessions(200, removed));
    EXPECT_EQ(0, removed);
}

TEST_P(StoreTest, EventsFromManyThreadsAreAllStoredAndListedOldestFirst)
{
    auto store = Open();
    constexpr int kThreads = 8;
    constexpr int kEach = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures {0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                if (store->AddEvent(Event(i, std::to_string(t) + ":" + std::to_string(i))) != StoreStatus::Ok) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, failures.load());
    const std::vector<UsageEvent> events = Events(*store);
    ASSERT_EQ(static_cast<size_t>(kThreads * kEach), events.size());
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_LT(events[i - 1].id, events[i].id);
    }
    const std::vector<UsageEvent> newest = Events(*store, 3);
    ASSERT_EQ(3u, newest.size());
    EXPECT_EQ(events.back().id, newest.back().id);
    EXPECT_EQ(events[events.size() - 3].id, newest.front().id);
    EXPECT_TRUE(Events(*store, 0).empty());
    EXPECT_EQ(events.size(), Events(*store, 100000).size());
}

TEST_P(StoreTest, EventListingCrossesPagesWithoutLosingOrRepeatingRows)
{
    auto store = Open();
    constexpr int kCount = 2345;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(StoreStatus::Ok, store->AddEvent(Event(i, std::to_string(i))));
    }
    const std::vector<UsageEvent> all = Events(*store);
    ASSERT_EQ(static_cast<size_t>(kCount), all.size());
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(std::to_string(i), all[static_cast<size_t>(i)].info);
    }
    const std::vector<UsageEvent> newest = Events(*store, 1500);
    ASSERT_EQ(1500u, newest.size());
    EXPECT_EQ(std::to_string(kCount - 1500), newest.front().info);
    EXPECT_EQ(std::to_string(kCount - 1), newest.back().info);
}

TEST_P(StoreTest, EventsAddedWhileListingAreLeftOut)
{
    auto store = Open();
    for (int i = 0; i < 1200; ++i) {
        ASSERT_EQ(StoreStatus::Ok, store->AddEvent(Event(i, "before")));
    }
    size_t seen = 0;
    ASSERT_EQ(StoreStatus::Ok, store->ForEachEvent(-1, [&](const UsageEvent& event) {
        EXPECT_EQ("before", event.info);
        if (seen++ == 0) {
            EXPECT_EQ(StoreStatus::Ok, store->AddEvent(Event(9, "during")));
        }
    }));
    EXPECT_EQ(1200u, seen);
    EXPECT_EQ(1201u, Events(*store).size());
}

TEST_P(StoreTest, PurgeEventsDeletesTheOldAndAllButTheNewest)
{
    auto store = Open();
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(StoreStatus::Ok, store->AddEvent(Event(100 + i, std::to_string(i))));
    }
    int64_t removed = -1;
    ASSERT_EQ(StoreStatus::Ok, store->PurgeEvents(103, 100, removed));
    EXPECT_EQ(3, removed);
    ASSERT_EQ(StoreStatus::Ok, store->PurgeEvents(0, 4, removed));
    EXPECT_EQ(3, removed);
    std::vector<UsageEvent> left = Events(*store);
    ASSERT_EQ(4u, left.size());
    EXPECT_EQ("6", left.front().info);
    EXPECT_EQ("9", left.back().info);
    ASSERT_EQ(StoreStatus::Ok, store->PurgeEvents(108, 3, removed));
    EXPECT_EQ(2, removed);
    left = Events(*store);
    ASSERT_EQ(2u, left.size());
    EXPECT_EQ("8", left.front().info);
    ASSERT_EQ(StoreStatus::Ok, store->PurgeEvents(0, -1, removed));
    EXPECT_EQ(0, removed);
    ASSERT_EQ(StoreStatus::Ok, store->PurgeEvents(0, 0, removed));
    EXPECT_EQ(2, removed);
    EXPECT_TRUE(Events(*store).empty());
}

TEST_P(StoreTest, PurgeEventsOfManyRowsCountsThemAll)
{
    auto store = Open();
    constexpr int kCount = 23456;
    ASSERT_TRUE(backend->FillEvents(kCount, 1000));
    int64_t removed = -1;
    ASSERT_EQ(StoreStatus::Ok, store->PurgeEvents(0, 1000, removed));
    EXPECT_EQ(kCount - 1000, removed);
    EXPECT_EQ(1000u, Events(*store).size());
}

TEST_P(StoreTest, TextIsStoredByteForByte)
{
    auto store = Open();
    UsageEvent event;
    event.time = 12345678901;
    event.address = "::1";
    event.type = "INFO";
    event.version = "3.0.0";
    event.platform = "Linux";
    event.app = "YUVLumo";
    event.page = "Robert'); --";
    event.block = "$1 ?";
    event.action = "a";
    event.info = "'); DROP TABLE events; -- \"路径\" %s \\ \n";
    ASSERT_EQ(StoreStatus::Ok, store->AddEvent(event));
    const std::vector<UsageEvent> events = Events(*store);
    ASSERT_EQ(1u, events.size());
    EXPECT_GT(events[0].id, 0);
    EXPECT_EQ(event.time, events[0].time);
    EXPECT_EQ(event.address, events[0].address);
    EXPECT_EQ(event.type, events[0].type);
    EXPECT_EQ(event.version, events[0].version);
    EXPECT_EQ(event.platform, events[0].platform);
    EXPECT_EQ(event.app, events[0].app);
    EXPECT_EQ(event.page, events[0].page);
    EXPECT_EQ(event.block, events[0].block);
    EXPECT_EQ(event.action, events[0].action);
    EXPECT_EQ(event.info, events[0].info);
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount(event.info, event.page, 1));
    Account account;
    ASSERT_EQ(StoreStatus::Ok, store->FindAccount(event.info, account));
    EXPECT_EQ(event.page, account.passwordHash);
}

TEST_P(StoreTest, FeedbackListsTheAccountEmailNewestLast)
{
    auto store = Open();
    store->AddAccount("a@b.cd", "h", 1);
    const int64_t a = AccountOf(*store, "a@b.cd");
    for (const char* text : {"好用", "two", "three"}) {
        FeedbackEntry entry;
        entry.accountId = a;
        entry.text = text;
        entry.time = 7;
        entry.address = "127.0.0.1";
        ASSERT_EQ(StoreStatus::Ok, store->AddFeedback(entry));
    }
    std::vector<FeedbackEntry> entries;
    ASSERT_EQ(StoreStatus::Ok, store->ListFeedback(-1, entries));
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("a@b.cd", entries[0].email);
    EXPECT_EQ(a, entries[0].accountId);
    EXPECT_EQ("好用", entries[0].text);
    EXPECT_EQ("127.0.0.1", entries[0].address);
    EXPECT_EQ(7, entries[0].time);
    ASSERT_EQ(StoreStatus::Ok, store->ListFeedback(2, entries));
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("two", entries[0].text);
    EXPECT_EQ("three", entries[1].text);
}

TEST_P(StoreTest, FeedbackOfAMissingAccountIsRefused)
{
    auto store = Open();
    FeedbackEntry entry;
    entry.accountId = 999;
    entry.text = "x";
    EXPECT_EQ(StoreStatus::Error, store->AddFeedback(entry));
    std::vector<FeedbackEntry> entries;
    ASSERT_EQ(StoreStatus::Ok, store->ListFeedback(-1, entries));
    EXPECT_TRUE(entries.empty());
}

TEST_P(StoreTest, VersionSetTwiceKeepsTheLatest)
{
    auto store = Open();
    ASSERT_EQ(StoreStatus::Ok, store->SetVersion("YUVLumo", "3.1", 1));
    ASSERT_EQ(StoreStatus::Ok, store->SetVersion("YUVLumo", "3.2", 2));
    std::string version;
    ASSERT_EQ(StoreStatus::Ok, store->GetVersion("YUVLumo", version));
    EXPECT_EQ("3.2", version);
}

TEST_P(StoreTest, AttemptsAreCountedPerKeySinceATime)
{
    auto store = Open();
    int count = -1;
    int64_t oldest = -1;
    ASSERT_EQ(StoreStatus::Ok, store->CountAttempts("k", 0, count, oldest));
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, oldest);
    for (int64_t time : {10, 20, 30}) {
        ASSERT_EQ(StoreStatus::Ok, store->AddAttempt("k", time));
    }
    ASSERT_EQ(StoreStatus::Ok, store->AddAttempt("other", 5));
    ASSERT_EQ(StoreStatus::Ok, store->CountAttempts("k", 0, count, oldest));
    EXPECT_EQ(3, count);
    EXPECT_EQ(10, oldest);
    ASSERT_EQ(StoreStatus::Ok, store->CountAttempts("k", 20, count, oldest));
    EXPECT_EQ(2, count);
    EXPECT_EQ(20, oldest);
    ASSERT_EQ(StoreStatus::Ok, store->CountAttempts("k", 31, count, oldest));
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, oldest);
    ASSERT_EQ(StoreStatus::Ok, store->ClearAttempts("k"));
    ASSERT_EQ(StoreStatus::Ok, store->CountAttempts("k", 0, count, oldest));
    EXPECT_EQ(0, count);
    ASSERT_EQ(StoreStatus::Ok, store->CountAttempts("other", 0, count, oldest));
    EXPECT_EQ(1, count);
}

TEST_P(StoreTest, PurgeAttemptsDeletesOldAttemptsAndIdleBuckets)
{
    auto store = Open();
    ASSERT_EQ(StoreStatus::Ok, store->AddAttempt("k", 10));
    ASSERT_EQ(StoreStatus::Ok, store->AddAttempt("k", 20));
    bool taken = false;
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("idle", 5000, 1, 1, taken));
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("busy", 25000, 1, 1, taken));
    int64_t removed = -1;
    ASSERT_EQ(StoreStatus::Ok, store->PurgeAttempts(15, removed));
    EXPECT_EQ(2, removed); // one attempt, one bucket
    int count = 0;
    int64_t oldest = 0;
    ASSERT_EQ(StoreStatus::Ok, store->CountAttempts("k", 0, count, oldest));
    EXPECT_EQ(1, count);
    EXPECT_EQ(20, oldest);
    // The idle bucket starts full again; the busy one is still empty.
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("idle", 25000, 1, 1, taken));
    EXPECT_TRUE(taken);
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("busy", 25000, 1, 1, taken));
    EXPECT_FALSE(taken);
}

TEST_P(StoreTest, TokenBucketHoldsBurstAndRefillsAtTheRate)
{
    auto store = Open();
    bool taken = false;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 1000, 2, 3, taken));
        EXPECT_TRUE(taken) << i;
    }
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 1000, 2, 3, taken));
    EXPECT_FALSE(taken);
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("other", 1000, 2, 3, taken));
    EXPECT_TRUE(taken);
    // Half a second at 2 a second: one token.
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 1500, 2, 3, taken));
    EXPECT_TRUE(taken);
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 1700, 2, 3, taken));
    EXPECT_FALSE(taken);
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 1800, 2, 3, taken));
    EXPECT_FALSE(taken);
    // 0.6 s since 1.5 s at 2 a second is 1.2 tokens, refused takes included.
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 2100, 2, 3, taken));
    EXPECT_TRUE(taken);
    // A clock that went back adds nothing; a long pause fills no more than
    // the burst.
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 500, 2, 3, taken));
    EXPECT_FALSE(taken);
    int granted = 0;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 100000, 2, 3, taken));
        granted += taken ? 1 : 0;
    }
    EXPECT_EQ(3, granted);
}

TEST_P(StoreTest, BucketBelowOneTokenGrantsNothing)
{
    auto store = Open();
    bool taken = true;
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 1000, 1, 0.5, taken));
    EXPECT_FALSE(taken);
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 60000, 1, 0.5, taken));
    EXPECT_FALSE(taken);
}

TEST_P(StoreTest, BucketWithARateOrBurstThatIsNoNumberIsAnError)
{
    auto store = Open();
    bool taken = true;
    EXPECT_EQ(StoreStatus::Error, store->TakeToken("k", 1000, std::nan(""), 3, taken));
    EXPECT_FALSE(taken);
    taken = true;
    EXPECT_EQ(StoreStatus::Error, store->TakeToken("k", 1000, 1, HUGE_VAL, taken));
    EXPECT_FALSE(taken);
    ASSERT_EQ(StoreStatus::Ok, store->TakeToken("k", 1000, 1, 3, taken));
    EXPECT_TRUE(taken);
}

TEST_P(StoreTest, TokensTakenFromManyThreadsNeverExceedTheBurst)
{
    auto store = Open();
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    std::atomic<int> granted {0};
    std::atomic<int> failures {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                bool taken = false;
                if (store->TakeToken("shared", 1000, 0, 50, taken) != StoreStatus::Ok) {
                    ++failures;
                }
                granted += taken ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(50, granted.load());
}

TEST_P(StoreTest, TwoStoresOnOneDatabaseShareRowsAttemptsAndBuckets)
{
    auto first = Open();
    auto second = Open();
    ASSERT_EQ(StoreStatus::Ok, first->SetVersion("YUVLumo", "3.2", 1));
    std::string version;
    ASSERT_EQ(StoreStatus::Ok, second->GetVersion("YUVLumo", version));
    EXPECT_EQ("3.2", version);
    ASSERT_EQ(StoreStatus::Ok, first->AddAttempt("k", 10));
    ASSERT_EQ(StoreStatus::Ok, second->AddAttempt("k", 11));
    int count = 0;
    int64_t oldest = 0;
    ASSERT_EQ(StoreStatus::Ok, first->CountAttempts("k", 0, count, oldest));
    EXPECT_EQ(2, count);
    bool taken = false;
    ASSERT_EQ(StoreStatus::Ok, first->TakeToken("b", 1000, 0, 1, taken));
    EXPECT_TRUE(taken);
    ASSERT_EQ(StoreStatus::Ok, second->TakeToken("b", 1000, 0, 1, taken));
    EXPECT_FALSE(taken);
}

TEST_P(StoreTest, DamagedTablesAnswerErrorNotOk)
{
    auto store = Open();
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("a@b.cd", "h", 1));
    backend->Damage();
    int64_t removed = 0;
    int count = 0;
    int64_t oldest = 0;
    bool taken = false;
    int ended = 0;
    Account account;
    Session session;
    std::string version;
    std::vector<FeedbackEntry> entries;
    EXPECT_EQ(StoreStatus::Error, store->AddAccount("b@b.cd", "h", 1));
    EXPECT_EQ(StoreStatus::Error, store->FindAccount("a@b.cd", account));
    EXPECT_EQ(StoreStatus::Error, store->SetPassword("a@b.cd", "h", ended));
    EXPECT_EQ(StoreStatus::Error, store->DisableAccount("a@b.cd", ended));
    EXPECT_EQ(StoreStatus::Error, store->AddSession(1, "s", 1, 20));
    EXPECT_EQ(StoreStatus::Error, store->FindSession("s", session));
    EXPECT_EQ(StoreStatus::Error, store->TouchSession(1, 1));
    EXPECT_EQ(StoreStatus::Error, store->PurgeSessions(1, removed));
    EXPECT_EQ(StoreStatus::Error, store->AddEvent(Event(1, "x")));
    EXPECT_EQ(StoreStatus::Error, store->ForEachEvent(-1, [](const UsageEvent&) {}));
    EXPECT_EQ(StoreStatus::Error, store->ForEachEvent(5, [](const UsageEvent&) {}));
    EXPECT_EQ(StoreStatus::Error, store->PurgeEvents(1, 1, removed));
    EXPECT_EQ(StoreStatus::Error, store->AddAttempt("k", 1));
    EXPECT_EQ(StoreStatus::Error, store->CountAttempts("k", 1, count, oldest));
    EXPECT_EQ(StoreStatus::Error, store->ClearAttempts("k"));
    EXPECT_EQ(StoreStatus::Error, store->PurgeAttempts(1, removed));
    EXPECT_EQ(StoreStatus::Error, store->TakeToken("k", 1, 1, 1, taken));
    EXPECT_FALSE(taken);
    EXPECT_EQ(StoreStatus::Error, store->AddFeedback(FeedbackEntry()));
    EXPECT_EQ(StoreStatus::Error, store->ListFeedback(-1, entries));
    EXPECT_EQ(StoreStatus::Error, store->SetVersion("a", "1", 1));
    EXPECT_EQ(StoreStatus::Error, store->GetVersion("a", version));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreTest, ::testing::Values(std::string("Sqlite")));
INSTANTIATE_TEST_SUITE_P(Postgres, StoreTest, ::testing::Values(std::string("Postgres")));

namespace {

class PostgresStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(backend.Prepare(error)) << error;
    }

    static void TearDownTestSuite() { StopStoreBackends(); }

    std::unique_ptr<Store> Open()
    {
        std::string error;
        std::unique_ptr<Store> store = backend.Open(error);
        EXPECT_TRUE(store) << error;
        return store;
    }

    long long Connections()
    {
        return backend.Server().QueryNumber(
            "postgres", "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + backend.Database() + "'");
    }

    static int64_t AccountOf(Store& store, const std::string& email)
    {
        Account account;
        EXPECT_EQ(StoreStatus::Ok, store.FindAccount(email, account));
        return account.id;
    }

    PostgresBackend backend;
};

// Runs call and says how long it took.
template <typename Call>
std::chrono::milliseconds Timed(Call call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

TEST_F(PostgresStoreTest, ServerGoneAnswersUnavailablePromptlyThenReconnectsByItself)
{
    auto store = Open();
    ASSERT_TRUE(store);
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("a@b.cd", "h", 1));
    Account account;
    ASSERT_EQ(StoreStatus::Ok, store->FindAccount("a@b.cd", account));
    backend.Server().Stop();
    bool taken = true;
    int count = 0;
    int64_t oldest = 0;
    int64_t removed = 0;
    const auto elapsed = Timed([&] {
        EXPECT_EQ(StoreStatus::Unavailable, store->FindAccount("a@b.cd", account));
        EXPECT_EQ(StoreStatus::Unavailable, store->AddEvent(Event(1, "lost")));
        EXPECT_EQ(StoreStatus::Unavailable, store->ForEachEvent(-1, [](const UsageEvent&) {}));
        EXPECT_EQ(StoreStatus::Unavailable, store->PurgeEvents(1, 1, removed));
        EXPECT_EQ(StoreStatus::Unavailable, store->TakeToken("k", 1, 1, 1, taken));
        EXPECT_EQ(StoreStatus::Unavailable, store->CountAttempts("k", 1, count, oldest));
        EXPECT_EQ(StoreStatus::Unavailable, store->AddSession(account.id, "s", 1, 20));
    });
    EXPECT_LT(elapsed.count(), 5000);
    EXPECT_FALSE(taken);
    std::string error;
    ASSERT_TRUE(backend.Server().Start(error)) << error;
    ASSERT_EQ(StoreStatus::Ok, store->FindAccount("a@b.cd", account));
    EXPECT_EQ("h", account.passwordHash);
    ASSERT_EQ(StoreStatus::Ok, store->AddEvent(Event(2, "kept")));
    const std::vector<UsageEvent> events = StoreTestEvents(*store);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("kept", events[0].info);
}

TEST_F(PostgresStoreTest, ConnectionsBrokenWhileInUseAreReplaced)
{
    auto store = Open();
    ASSERT_TRUE(store);
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("a@b.cd", "h", 1));
    std::string error;
    // A read runs again whenever a pooled connection turns out dead, even
    // when it was ended just as it was used.
    Account account;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(backend.Server().Exec("postgres",
                                          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '"
                                              + backend.Database() + "'",
                                          error))
            << error;
        ASSERT_EQ(StoreStatus::Ok, store->FindAccount("a@b.cd", account)) << i;
        EXPECT_EQ("h", account.passwordHash);
    }
    // A write on a connection ended under it answers Unavailable at worst,
    // and the next call works.
    ASSERT_TRUE(backend.Server().Exec("postgres",
                                      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '"
                                          + backend.Database() + "'",
                                      error))
        << error;
    const StoreStatus written = store->AddEvent(Event(1, "x"));
    EXPECT_TRUE(written == StoreStatus::Ok || written == StoreStatus::Unavailable);
    EXPECT_EQ(StoreStatus::Ok, store->AddEvent(Event(2, "y")));
}

TEST_F(PostgresStoreTest, UnreachableServerIsRefusedWithoutRepeatingThePassword)
{
    std::string error;
    const auto elapsed = Timed([&] {
        EXPECT_FALSE(PostgresStore::Open("postgresql://lumo:sesame-secret@127.0.0.1:1/lumo", error));
    });
    EXPECT_LT(elapsed.count(), 5000);
    EXPECT_NE(std::string::npos, error.find("127.0.0.1:1/lumo")) << error;
    EXPECT_EQ(std::string::npos, error.find("sesame-secret")) << error;
}

TEST_F(PostgresStoreTest, ConnectionStringsLibpqQuotesNeverShowTheirPassword)
{
    std::string error;
    EXPECT_FALSE(PostgresStore::Open("postgresql://lumo:sesame-secret@127.0.0.1:1/lumo?sslmode=sesame-secret", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(std::string::npos, error.find("sesame-secret")) << error;
    EXPECT_FALSE(PostgresStore::Open("postgresql://lumo:sesame%zzsecret@127.0.0.1:1/lumo", error));
    EXPECT_EQ(std::string::npos, error.find("secret")) << error;
    EXPECT_NE(std::string::npos, error.find("cannot be read")) << error;
}

TEST_F(PostgresStoreTest, MissingDatabaseIsRefusedNamingIt)
{
    std::string error;
    EXPECT_FALSE(PostgresStore::Open(backend.Server().Url("no_such_database"), error));
    EXPECT_NE(std::string::npos, error.find("no_such_database")) << error;
}

TEST_F(PostgresStoreTest, UserThatMayNotCreateTablesOpensAnUpToDateDatabase)
{
    ASSERT_TRUE(Open());
    const std::string role = "worker_" + backend.Database();
    ASSERT_TRUE(backend.Exec("CREATE ROLE " + role + " LOGIN; GRANT USAGE ON SCHEMA public TO " + role
                             + "; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role
                             + "; GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role + ";"));
    const std::string url = backend.Server().Url(backend.Database()).replace(0, std::string("postgresql://lumo").size(),
                                                                             "postgresql://" + role);
    std::string error;
    auto store = PostgresStore::Open(url, error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(StoreStatus::Ok, store->AddAccount("a@b.cd", "h", 1));
    EXPECT_GT(AccountOf(*store, "a@b.cd"), 0);
    EXPECT_FALSE(backend.Exec("SET ROLE " + role + "; CREATE TABLE mine (x INTEGER)"));
}

TEST_F(PostgresStoreTest, NegativeSchemaVersionIsRefused)
{
    ASSERT_TRUE(Open());
    backend.SetSchemaVersion(-1);
    std::string error;
    EXPECT_FALSE(PostgresStore::Open(backend.Url(), error));
    EXPECT_NE(std::string::npos, error.find("schema version -1, which no lumo-service makes")) << error;
}

TEST_F(PostgresStoreTest, StoresOpeningTogetherMigrateOnce)
{
    constexpr int kStores = 6;
    std::vector<std::unique_ptr<Store>> stores(kStores);
    std::vector<std::string> errors(kStores);
    std::vector<std::thread> threads;
    for (int i = 0; i < kStores; ++i) {
        threads.emplace_back([&, i] { stores[i] = PostgresStore::Open(backend.Url(), errors[i]); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kStores; ++i) {
        EXPECT_TRUE(stores[i]) << errors[i];
    }
    EXPECT_EQ(PostgresStore::kSchemaVersion, backend.SchemaVersion());
}

TEST_F(PostgresStoreTest, ManyCallersShareAFewConnections)
{
    auto store = Open();
    ASSERT_TRUE(store);
    constexpr int kThreads = 24;
    std::atomic<int> failures {0};
    std::atomic<long long> most {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                if (store->AddEvent(Event(i, std::to_string(t))) != StoreStatus::Ok) {
                    ++failures;
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            most = std::max(most.load(), Connections());
        }
    });
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(static_cast<size_t>(kThreads * 20), StoreTestEvents(*store).size());
    EXPECT_LE(most.load(), static_cast<long long>(PostgresStore::kMaxConnections));
    EXPECT_GE(most.load(), 1);
}

TEST(SqliteStoreTest, FileThatIsNotADatabaseIsRefused)
{
    TempDir dir;
    {
        std::ofstream(dir.File("lumo.db")) << std::string(8192, 'x');
    }
    std::string error;
    EXPECT_FALSE(SqliteStore::Open(dir.File("lumo.db"), error));
    EXPECT_FALSE(error.empty());
}

TEST(SqliteStoreTest, FolderThatCannotHoldTheFileIsRefused)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(SqliteStore::Open(dir.File("missing/lumo.db"), error));
    EXPECT_NE(std::string::npos, error.find("missing/lumo.db")) << error;
}
