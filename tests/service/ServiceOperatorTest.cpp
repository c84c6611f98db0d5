// The operator's commands, run beside the serving process.
#include "PostgresServer.h"
#include "ServiceFixture.h"
#include "TextLines.h"

#include <QJsonDocument>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

using namespace lumo_test;

namespace {

class ServiceOperatorTest : public ServiceFixture {
protected:
    void PostEvent(const std::string& info) const
    {
        ASSERT_EQ(200, Post("/lumo/user/anchor/anchor",
                            EventForm(info))
                           .Code());
    }

    // Runs "events" with its output in a file and checks that its peak
    // memory stays far below what holding every row would take, which is at
    // least the listing's size.
    // The caller's environment, with AddressSanitizer told to set no freed
    // memory aside: its quarantine would count as resident memory here.
    static std::map<std::string, std::string> EnvironmentWithoutQuarantine()
    {
        std::map<std::string, std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            const size_t equals = text.find('=');
            if (equals != std::string::npos) {
                environment[text.substr(0, equals)] = text.substr(equals + 1);
            }
        }
        std::string& asan = environment["ASAN_OPTIONS"];
        asan += (asan.empty() ? "" : ":") + std::string("quarantine_size_mb=0");
        return environment;
    }

    // The peak resident memory of one events command, and the bytes it printed.
    void PeakOfListing(const std::vector<std::string>& args, long& peak, long& listed, int& lines) const
    {
        SpawnOptions options;
        options.argv = {LUMO_SERVICE_PATH, "--data", data.Path()};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.environment = EnvironmentWithoutQuarantine();
        options.stdoutPath = work.File("events.out");
        options.stderrPath = work.File("peak.log");
        const pid_t pid = Spawn(options);
        int status = 0;
        rusage usage {};
        ASSERT_GT(pid, 0);
        ASSERT_EQ(pid, wait4(pid, &status, 0, &usage));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(work.File("peak.log"));
        peak = usage.ru_maxrss * 1024L;
        listed = static_cast<long>(std::filesystem::file_size(work.File("events.out")));
        lines = static_cast<int>(SplitLines(ReadWholeFile(work.File("events.out"))).size());
    }

    // Listing every event takes little more memory than listing one page of
    // them, measured the same way (sanitizer builds included).
    void ExpectFlatListing(const std::vector<std::string>& args, int events) const
    {
        std::vector<std::string> onePage = args;
        onePage.insert(onePage.end(), {"events", "--limit", "1000"});
        long pagePeak = 0;
        long pageListed = 0;
        int pageLines = 0;
        PeakOfListing(onePage, pagePeak, pageListed, pageLines);
        EXPECT_EQ(1000, pageLines);
        std::vector<std::string> all = args;
        all.push_back("events");
        long peak = 0;
        long listed = 0;
        int lines = 0;
        PeakOfListing(all, peak, listed, lines);
        EXPECT_EQ(events, lines);
        EXPECT_LT(peak, pagePeak + listed / 4)
            << "peak " << peak << " bytes for a listing of " << listed << ", " << pagePeak << " for one page";
    }

    static std::vector<std::string> Infos(const std::string& listing)
    {
        std::vector<std::string> infos;
        for (const std::string& line : SplitLines(listing)) {
            infos.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line))
                                .object()
                                .value("info")
                                .toString()
                                .toStdString());
        }
        return infos;
    }
};

} // namespace

TEST_F(ServiceOperatorTest, UserAddReadsThePasswordFromStandardInput)
{
    const ToolResult added = Operator({"user", "add", "Ann@Example.com"}, "correct horse\n");
    EXPECT_EQ(0, added.exitCode);
    EXPECT_EQ("added Ann@Example.com\n", added.out);
    EXPECT_EQ(200, Login("ann@example.com", "correct horse").Code());
}

TEST_F(ServiceOperatorTest, UserAddRefusesWhatRegistrationRefuses)
{
    EXPECT_EQ(1, Operator({"user", "add", "not-an-address"}, "correct horse\n").exitCode);
    EXPECT_EQ(1, Operator({"user", "add", "ann@example.com"}, "short\n").exitCode);
    EXPECT_EQ(1, Operator({"user", "add", "ann@example.com"}, "ann@example.com\n").exitCode);
    EXPECT_EQ(1, Operator({"user", "add", "ann@example.com"}, "").exitCode);
    EXPECT_NE(std::string::npos, LogText().find("no password on standard input"));
    AddUser("ann@example.com", "correct horse");
    EXPECT_EQ(1, Operator({"user", "add", "ANN@example.com"}, "another one\n").exitCode);
    EXPECT_NE(std::string::npos, LogText().find("already registered"));
    EXPECT_EQ(200, Login("ann@example.com", "correct horse").Code());
}

TEST_F(ServiceOperatorTest, ResetAndDisableOfAMissingAccountFail)
{
    EXPECT_EQ(1, Operator({"user", "reset", "nobody@example.com"}, "correct horse\n").exitCode);
    EXPECT_EQ(1, Operator({"user", "disable", "nobody@example.com"}).exitCode);
    EXPECT_NE(std::string::npos, LogText().find("no such account"));
}

TEST_F(ServiceOperatorTest, ResetRefusesAShortPasswordAndKeepsTheOldOne)
{
    AddUser("ann@example.com", "correct horse");
    const std::string token = TokenFor("ann@example.com", "correct horse");
    EXPECT_EQ(1, Operator({"user", "reset", "ann@example.com"}, "short\n").exitCode);
    EXPECT_EQ(200, Check(token).Code());
    EXPECT_EQ(200, Login("ann@example.com", "correct horse").Code());
}

TEST_F(ServiceOperatorTest, DisableSaysHowManySessionsEnded)
{
    AddUser("ann@example.com", "correct horse");
    TokenFor("ann@example.com", "correct horse");
    TokenFor("ann@example.com", "correct horse");
    const ToolResult disabled = Operator({"user", "disable", "ann@example.com"});
    EXPECT_EQ(0, disabled.exitCode);
    EXPECT_EQ("disabled ann@example.com; 2 sessions ended\n", disabled.out);
}

TEST_F(ServiceOperatorTest, VersionSetPrintsWhatItStoredAndRefusesNonsense)
{
    const ToolResult set = Operator({"version", "set", "YUVLumo", "3.2.1"});
    EXPECT_EQ(0, set.exitCode);
    EXPECT_EQ("YUVLumo 3.2.1\n", set.out);
    EXPECT_EQ(1, Operator({"version", "set", "YUVLumo", "3.2-beta"}).exitCode);
    EXPECT_EQ(1, Operator({"version", "set", "YUV Lumo", "3.3"}).exitCode);
    EXPECT_EQ("3.2.1", Post("/lumo/user/version/get_latest_version?app_name=YUVLumo", "").Model("version"));
}

TEST_F(ServiceOperatorTest, EventsPrintOneJsonObjectALineOldestFirst)
{
    PostEvent("first");
    PostEvent("second\nline");
    PostEvent("third");
    const ToolResult all = Operator({"events"});
    ASSERT_EQ(0, all.exitCode);
    EXPECT_EQ((std::vector<std::string> {"first", "second\nline", "third"}), Infos(all.out));
    EXPECT_EQ((std::vector<std::string> {"second\nline", "third"}), Infos(Operator({"events", "--limit", "2"}).out));
    EXPECT_TRUE(Operator({"events", "--limit", "0"}).out.empty());
}

TEST_F(ServiceOperatorTest, FeedbackListHonoursTheLimit)
{
    AddUser("ann@example.com", "correct horse");
    const std::string token = TokenFor("ann@example.com", "correct horse");
    for (const char* text : {"one", "two", "three"}) {
        ASSERT_EQ(200, Post("/lumo/user/feedback/send", Form({{"feedback", text}, {"token", token}})).Code());
    }
    const auto lines = SplitLines(Operator({"feedback", "--limit", "1"}).out);
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("\"feedback\":\"three\""));
}

TEST_F(ServiceOperatorTest, BadCommandLinesExitWith2AndHelpWith0)
{
    EXPECT_EQ(2, RunTool({LUMO_SERVICE_PATH}).exitCode);
    EXPECT_EQ(2, RunTool({LUMO_SERVICE_PATH, "events"}).exitCode);
    EXPECT_EQ(2, Operator({"frobnicate"}).exitCode);
    EXPECT_EQ(2, Operator({"events", "--limit", "x"}).exitCode);
    const ToolResult help = RunTool({LUMO_SERVICE_PATH, "--help"});
    EXPECT_EQ(0, help.exitCode);
    EXPECT_NE(std::string::npos, help.out.find("user add EMAIL"));
}

TEST_F(ServiceOperatorTest, ListingManyEventsKeepsMemoryFlat)
{
    constexpr int kEvents = 200000;
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(data.File("lumo.db").c_str(), &db));
    sqlite3_busy_timeout(db, 5000);
    // Stamped now: the running service deletes events past its retention.
    const std::string fill
        = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kEvents)
        + ") INSERT INTO events (time, address, type, version, platform, app, page, block, action, info)"
          " SELECT CAST(strftime('%s', 'now') AS INTEGER), '127.0.0.1', 'INFO', '3.0.0', 'Linux', 'YUVLumo', 'page', 'block', 'action',"
          " printf('%.200c', 'x') || i FROM n";
    const int filled = sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(SQLITE_OK, filled);
    ExpectFlatListing({}, kEvents);
}

TEST_F(ServiceOperatorTest, DataFolderThatIsAFileIsRefused)
{
    std::ofstream(work.File("file")) << "x";
    EXPECT_EQ(1, RunTool({LUMO_SERVICE_PATH, "--data", work.File("file"), "events"}, "", std::chrono::seconds(30),
                         work.File("file.log"))
                     .exitCode);
    EXPECT_NE(std::string::npos, ReadWholeFile(work.File("file.log")).find("not a folder"));
}

namespace {

// The same commands on a PostgreSQL database shared with the service.
class ServiceOperatorPostgresTest : public ServiceOperatorTest {
protected:
    static void SetUpTestSuite() { server = std::make_unique<PostgresServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        signal(SIGPIPE, SIG_IGN);
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
        ASSERT_TRUE(server->CreateDatabase(database, error)) << error;
        ASSERT_TRUE(StartService({"--db", Url()})) << service.Announcement() << LogText();
    }

    std::string Url() const { return server->Url(database); }

    ToolResult DbOperator(const std::vector<std::string>& args, const std::string& input = std::string()) const
    {
        std::vector<std::string> withDb {"--db", Url()};
        withDb.insert(withDb.end(), args.begin(), args.end());
        return Operator(withDb, input);
    }

    static std::unique_ptr<PostgresServer> server;
    std::string database;
};

std::unique_ptr<PostgresServer> ServiceOperatorPostgresTest::server;

} // namespace

TEST_F(ServiceOperatorPostgresTest, UserAddGoesToTheDatabaseTheServiceReads)
{
    const ToolResult added = DbOperator({"user", "add", "Ann@Example.com"}, "correct horse\n");
    ASSERT_EQ(0, added.exitCode) << LogText();
    EXPECT_EQ("added Ann@Example.com\n", added.out);
    EXPECT_EQ(200, Login("ann@example.com", "correct horse").Code());
    EXPECT_FALSE(std::filesystem::exists(data.File("lumo.db")));
    EXPECT_EQ(1, server->QueryNumber(database, "SELECT count(*) FROM accounts"));
    EXPECT_EQ(1, DbOperator({"user", "add", "ann@example.com"}, "another one\n").exitCode);
    EXPECT_NE(std::string::npos, LogText().find("already registered"));
}

TEST_F(ServiceOperatorPostgresTest, EventsListAndPurgeOnTheDatabase)
{
    SetClockOffset(-10 * 24 * 3600);
    PostEvent("old");
    SetClockOffset(0);
    PostEvent("first");
    PostEvent("second");
    PostEvent("third");
    EXPECT_EQ((std::vector<std::string> {"old", "first", "second", "third"}), Infos(DbOperator({"events"}).out));
    EXPECT_EQ((std::vector<std::string> {"third"}), Infos(DbOperator({"events", "--limit", "1"}).out));
    const ToolResult byAge = DbOperator({"events", "purge", "--events-days", "5"});
    EXPECT_EQ(0, byAge.exitCode);
    EXPECT_EQ("removed 1 events\n", byAge.out);
    const ToolResult byCount = DbOperator({"events", "purge", "--events-keep", "1"});
    EXPECT_EQ(0, byCount.exitCode);
    EXPECT_EQ("removed 2 events\n", byCount.out);
    EXPECT_EQ((std::vector<std::string> {"third"}), Infos(DbOperator({"events"}).out));
    EXPECT_EQ("removed 0 events\n", DbOperator({"events", "purge"}).out);
}

TEST_F(ServiceOperatorPostgresTest, FeedbackListsWhatTheServiceStored)
{
    ASSERT_EQ(0, DbOperator({"user", "add", "ann@example.com"}, "correct horse\n").exitCode);
    const std::string token = TokenFor("ann@example.com", "correct horse");
    for (const char* text : {"one", "two"}) {
        ASSERT_EQ(200, Post("/lumo/user/feedback/send", Form({{"feedback", text}, {"token", token}})).Code());
    }
    const auto lines = SplitLines(DbOperator({"feedback"}).out);
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("\"feedback\":\"one\""));
    EXPECT_NE(std::string::npos, lines[1].find("\"email\":\"ann@example.com\""));
}

TEST_F(ServiceOperatorPostgresTest, UnreachableDatabaseFailsNamingItButNotThePassword)
{
    const auto start = std::chrono::steady_clock::now();
    const ToolResult listed = Operator({"--db", "postgresql://lumo:sesame-secret@127.0.0.1:1/lumo", "events"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(1, listed.exitCode);
    EXPECT_NE(std::string::npos, LogText().find("127.0.0.1:1/lumo"));
    EXPECT_EQ(std::string::npos, LogText().find("sesame-secret"));
}

TEST_F(ServiceOperatorPostgresTest, ListingManyEventsKeepsMemoryFlat)
{
    constexpr int kEvents = 200000;
    std::string error;
    // Stamped now: the running service deletes events past its retention.
    ASSERT_TRUE(server->Exec(database,
                             "INSERT INTO events (time, address, type, version, platform, app, page, block, action,"
                             " info) SELECT extract(epoch FROM now())::bigint, '127.0.0.1', 'INFO', '3.0.0', 'Linux',"
                             " 'YUVLumo', 'page', 'block', 'action', repeat('x', 200) || i FROM generate_series(1, "
                                 + std::to_string(kEvents) + ") AS i",
                             error))
        << error;
    ExpectFlatListing({"--db", Url()}, kEvents);
}
