/*
 * Checks that analytics events survive on disk until the backend acknowledges them, and reach it
 * once. The tests push events through a SolvoAnalytic sink or straight into an
 * AnalyticsQueueStore, then reopen the same directory to play the next start of the program.
 * Replay ids tie the two runs together: they show which events were kept, in what order, and
 * whether one was sent twice. Trouble is staged with real means, namely garbage bytes, foreign
 * rows, a file size limit and a killed child process.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AnalyticsRig.h"
#include "engine/services/SqliteDatabase.h"
#include "sdk/analytics/VeyraEvent.h"

using namespace analytics_test;
using client_test::WaitFor;

namespace {

// Empties the directory first, so rows left by an earlier run of the same test cannot change the
// counts. Each test passes its own name to keep its files apart.
std::filesystem::path FreshDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("veyra-queue-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Without a warnings vector the lines are discarded. A failed open is recorded with its error text
// as a test failure that does not stop the test.
std::shared_ptr<AnalyticsQueueStore> OpenStore(const std::filesystem::path& dir, size_t capacity,
                                               std::vector<std::string>* warnings = nullptr) {
    std::string error;
    std::shared_ptr<AnalyticsQueueStore> store =
        AnalyticsQueueStore::Open((dir / AnalyticsQueueStore::FILE_NAME).string(), capacity,
                                  [warnings](const std::string& w) {
                                      if (warnings) warnings->push_back(w);
                                  },
                                  &error);
    EXPECT_TRUE(store) << error;
    return store;
}

std::vector<std::string> ReplayIds(const std::vector<Solvo::Platform::VQClient::AnalyticsEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
        out.push_back(e.Replay_id());
    return out;
}

TEST(DurableQueueTest, AnEventOfAnEarlierRunIsSentOnceWithItsReplayId) {
    const auto dir = FreshDir("restart");
    {
        AnalyticsRig first; // never reaches the backend
        // The rig's own Solvo sink is left out because the test makes one itself; two sinks on one
        // store would both take up its rows.
        first.withSolvo = false;
        first.store = OpenStore(dir, 100);
        VeyraAnalytics& analytics = first.Build();
        SolvoAnalytic sink(analytics, first.SolvoOptions());
        sink.SendLevelStartedEvent(EventParameters{{"level", "1"}});
        sink.SendLevelFailedEvent(EventParameters{{"level", "1"}});
        // Neither LogIn nor Init has been called, so both events can only be waiting in the store.
        EXPECT_EQ(first.store->Count(), 2u) << "on disk before the call returned";
    }
    AnalyticsRig second;
    second.withSolvo = false;
    // Moves the new ids away from those of the first run: the next one is replay-101, which cannot
    // be confused with replay-1 or replay-2.
    second.replayCounter = 100;
    second.store = OpenStore(dir, 100);
    ASSERT_TRUE(second.client.LogIn());
    VeyraAnalytics& analytics = second.Build();
    SolvoAnalytic sink(analytics, second.SolvoOptions());
    // The constructor alone has picked up the two stored rows, before Init and before any new
    // event.
    EXPECT_EQ(sink.Queued(), 2u);
    sink.Init();
    sink.SendLevelStartedEvent(EventParameters{{"level", "2"}});
    // Two events from the first run and one from this run make three. The wait is needed because
    // acknowledgements arrive in their own time.
    ASSERT_TRUE(WaitFor([&] { return sink.Acknowledged() == 3; }));
    EXPECT_EQ(ReplayIds(second.BackendEvents()), (std::vector<std::string>{"replay-1", "replay-2", "replay-101"}));
    const auto first = second.BackendEvents().front();
    EXPECT_EQ(first.Name(), "Level_Start");
    EXPECT_EQ(first.Data().at("level"), "1");
    EXPECT_EQ(sink.Pending(), 0u) << "acknowledged events leave the queue";
    EXPECT_EQ(second.store->Count(), 0u);
}

TEST(DurableQueueTest, PastItsBoundTheQueueDropsTheOldestWithOneWarningLine) {
    const auto dir = FreshDir("bound");
    AnalyticsRig rig;
    rig.withSolvo = false;
    rig.store = OpenStore(dir, 3);
    VeyraAnalytics& analytics = rig.Build();
    {
        SolvoAnalytic sink(analytics, rig.SolvoOptions());
        // Five events against a capacity of three: 1 and 2 must go, leaving 3, 4 and 5.
        for (int i = 1; i <= 5; ++i)
            sink.SendLevelStartedEvent(EventParameters{{"level", std::to_string(i)}});
        EXPECT_EQ(rig.store->Count(), 3u);
        EXPECT_EQ(sink.Queued(), 3u);
        sink.Dispose();
    }
    // Counted after the sink has been disposed and destroyed, so a line written on the way out is
    // included. The two drops must share one line instead of giving one each.
    size_t lines = 0;
    for (const auto& line : rig.capture.Lines())
        if (line.text.find("Analytics queue is full (3 events): the 2 oldest were dropped") != std::string::npos)
            ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(ReplayIds(rig.store->LoadAll()), (std::vector<std::string>{"replay-3", "replay-4", "replay-5"}));
}

TEST(DurableQueueTest, AnUnusableFileIsMovedAsideAndTheQueueStartsAfresh) {
    const auto dir = FreshDir("unusable");
    {
        std::ofstream garbage(dir / AnalyticsQueueStore::FILE_NAME, std::ios::binary);
        // One 4096-byte run of 0x7F has no SQLite header, so it cannot be opened as a database.
        garbage << std::string(4096, '\x7f');
    }
    std::vector<std::string> warnings;
    auto store = OpenStore(dir, 10, &warnings);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Count(), 0u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("moved to"), std::string::npos) << warnings[0];
    // The bad file must still be in the directory under its new name, which shows that it was
    // renamed and not deleted.
    size_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().find(".unreadable-") != std::string::npos) ++kept;
    EXPECT_EQ(kept, 1u);
}

TEST(DurableQueueTest, RowsThatAreNotEventsAreDroppedWhenReadBack) {
    const auto dir = FreshDir("rows");
    auto store = OpenStore(dir, 10);
    Solvo::Platform::VQClient::AnalyticsEvent good;
    good.SetName("Level_Start");
    good.SetReplay_id("r-1");
    good.SetTimestamp(5);
    good.SetIsOffline(true);
    good.SetData(std::map<std::string, std::string>{{"level", "1"}});
    store->Add(good);
    // Drops the only reference, closing the store before the test writes to the same file through
    // its own connection.
    store.reset();
    {
        engine::SqliteDatabase db;
        std::string error;
        ASSERT_TRUE(db.Open((dir / AnalyticsQueueStore::FILE_NAME).string(), &error)) << error;
        ASSERT_TRUE(
            db.Exec("INSERT INTO events (replay_id, name, timestamp, is_offline, data) "
                    "VALUES ('r-2', 'X', 1, 0, '[1,2]'), ('', 'Y', 1, 0, '{}')",
                    &error))
            << error;
    }
    std::vector<std::string> warnings;
    store = OpenStore(dir, 10, &warnings);
    const auto events = store->LoadAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], good);
    // The rejected rows are gone from the count as well, so they are not met again at each start.
    EXPECT_EQ(store->Count(), 1u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("2 unreadable"), std::string::npos);
}

// Parameters of any text come back as written, in their order; malformed UTF-8 as U+FFFD.
TEST(DurableQueueTest, ParametersComeBackAsWrittenInTheirOrder) {
    const auto dir = FreshDir("text");
    struct Case {
        std::string value, readBack;
    };
    static const char CONTROLS[] = "nul \0, tab \t, newline \n, bell \x07";
    // The explicit length keeps the text after the embedded NUL, where a plain conversion would
    // stop after four characters; minus one leaves out the terminator.
    const std::string controls(CONTROLS, sizeof(CONTROLS) - 1);
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"quote \" and \\ backslash", "quote \" and \\ backslash"},
        {controls, controls},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"bad \xff\xc3", "bad \xef\xbf\xbd\xef\xbf\xbd"},
        {"", ""},
    };
    auto store = OpenStore(dir, 100);
    for (size_t i = 0; i < cases.size(); ++i) {
        Solvo::Platform::VQClient::AnalyticsEvent e;
        e.SetName("Custom");
        e.SetReplay_id("r-" + std::to_string(i));
        e.SetTimestamp(1);
        e.SetIsOffline(false);
        // A sorted map would put "value" before "z", so finding "z" first on the way back proves
        // that insertion order was kept.
        e.SetData(Solvo::Platform::VQClient::OrderedTextMap{{"z", "last key first"}, {"value", cases[i].value}});
        ASSERT_TRUE(store->Add(e).written);
    }
    const auto events = store->LoadAll();
    ASSERT_EQ(events.size(), cases.size()) << "every row reads back";
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& data = events[i].Data();
        ASSERT_EQ(data.size(), 2u);
        EXPECT_EQ(data.begin()->first, "z");
        EXPECT_EQ(data.at("value"), cases[i].readBack) << i;
    }
}

// The files stop growing, as on a full disk: writes past their size fail (EFBIG, the signal ignored).
class FullDisk {
public:
    explicit FullDisk(const std::filesystem::path& dir) {
        // The limit is the size of the largest file at this moment, so that file cannot grow by a
        // single byte while overwriting its existing bytes still works.
        uintmax_t largest = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            largest = std::max<uintmax_t>(largest, entry.file_size());
        getrlimit(RLIMIT_FSIZE, &_saved);
        // Comes before the limit, because the default action of SIGXFSZ ends the process. The
        // destructor goes the other way round: limit first, then handler.
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = _saved;
        // Lowers the soft limit alone; the hard limit stays, so the destructor may raise it again
        // without privileges. It applies to the whole process, hence the narrow scope in the test.
        full.rlim_cur = rlim_t(largest);
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _handler);
    }

private:
    rlimit _saved{};
    void (*_handler)(int) = nullptr;
};

TEST(DurableQueueTest, EventsThatCannotBeWrittenAreKeptInMemorySentAndCountedOnce) {
    const auto dir = FreshDir("full");
    AnalyticsRig rig;
    rig.withSolvo = false;
    rig.store = OpenStore(dir, 100);
    VeyraAnalytics& analytics = rig.Build();
    // Declared before the sink, so it outlives the callback that writes to it.
    std::vector<std::string> notices;
    SolvoAnalyticOptions options = rig.SolvoOptions();
    options.notice = [&](const std::string& line) { notices.push_back(line); };
    SolvoAnalytic sink(analytics, options);
    sink.Init();
    sink.SendLevelStartedEvent(EventParameters{{"level", "1"}}); // durable
    {
        FullDisk full(dir);
        for (int level = 2; level <= 4; ++level)
            sink.SendLevelStartedEvent(EventParameters{{"level", std::to_string(level)}});
        EXPECT_EQ(rig.store->Count(), 1u);
        EXPECT_EQ(sink.NotWritten(), 3u);
        EXPECT_EQ(sink.AtRisk(), 3u) << "not acknowledged yet: lost if the run ended now";
        // One event on disk plus three in memory.
        EXPECT_EQ(sink.Pending(), 4u);
        ASSERT_EQ(notices.size(), 1u) << "one line, whatever the verbosity";
        EXPECT_NE(notices[0].find("could not be written: events are kept in memory"), std::string::npos);

        // Acknowledged while the file still cannot change: nothing is sent twice, nothing stays pending.
        ASSERT_TRUE(rig.client.LogIn());
        sink.SendLevelStartedEvent(EventParameters{{"level", "5"}});
        ASSERT_TRUE(WaitFor([&] { return sink.Acknowledged() == 5; }));
        // A further round after the first five were acknowledged: had the row of event 1, stuck in
        // the unchangeable file, been picked up again, it would show as a second replay-1 below.
        sink.SendLevelStartedEvent(EventParameters{{"level", "6"}});
        ASSERT_TRUE(WaitFor([&] { return sink.Acknowledged() == 6; }));
        EXPECT_EQ(sink.AtRisk(), 0u);
        EXPECT_EQ(sink.Pending(), 0u);
    }
    EXPECT_EQ(ReplayIds(rig.BackendEvents()),
              (std::vector<std::string>{"replay-1", "replay-2", "replay-3", "replay-4", "replay-5", "replay-6"}));
}

TEST(DurableQueueTest, ADamagedFileIsSetAsideAndTheRowsThatCanBeReadAreRecoveredOnce) {
    const auto dir = FreshDir("damaged");
    const std::filesystem::path file = dir / AnalyticsQueueStore::FILE_NAME;
    constexpr int EVENTS = 40;
    {
        auto store = OpenStore(dir, 100);
        for (int i = 0; i < EVENTS; ++i) {
            Solvo::Platform::VQClient::AnalyticsEvent e;
            e.SetName("Level_Start");
            e.SetReplay_id("r-" + std::to_string(i));
            e.SetTimestamp(i);
            e.SetIsOffline(false);
            // The padding spreads the 40 rows over many pages, about 36,000 bytes of it, so damage
            // to one page leaves others readable.
            e.SetData(Solvo::Platform::VQClient::OrderedTextMap{{"level", std::to_string(i)},
                                                                {"pad", std::string(900, 'x')}});
            store->Add(e);
        }
    } // the last connection folds the log into the file
    {
        // The last page goes bad: the header still reads, the rows before it too.
        const auto size = std::filesystem::file_size(file);
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(size - 4096));
        const std::string junk(4096, '\xA5');
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    std::vector<std::string> notices;
    std::string error;
    auto store = AnalyticsQueueStore::Open(file.string(), 100, {}, &error,
                                           [&](const std::string& line) { notices.push_back(line); });
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("moved to"), std::string::npos) << notices[0];
    const auto recovered = store->LoadAll();
    EXPECT_GE(recovered.size(), 1u);
    EXPECT_LE(recovered.size(), size_t(EVENTS));
    // The numbers must add up: with 36 rows recovered the notice would say "36 of its 40 events
    // recovered, 4 set aside". The exact split depends on the page layout, so the test takes it
    // from the store.
    EXPECT_NE(notices[0].find(std::to_string(recovered.size()) + " of its " + std::to_string(EVENTS) +
                              " events recovered, " + std::to_string(EVENTS - int(recovered.size())) + " set aside"),
              std::string::npos)
        << notices[0];
    // Ids must run from r-0 without a gap, so the lost rows can only be the newest ones.
    for (size_t i = 0; i < recovered.size(); ++i)
        EXPECT_EQ(recovered[i].Replay_id(), "r-" + std::to_string(i)) << "oldest first, as they were";
    // Once: the next start finds a sound file and takes nothing from the one set aside.
    store.reset();
    notices.clear();
    store = AnalyticsQueueStore::Open(file.string(), 100, {}, &error,
                                      [&](const std::string& line) { notices.push_back(line); });
    ASSERT_TRUE(store);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(store->Count(), recovered.size());
}

// The child's side of the kill test: accept one event through VeyraEvent, say so, and wait to be killed.
TEST(DurableQueueChild, AcceptsOneEventAndWaitsToBeKilled) {
    const char* dir = std::getenv("VEYRA_QUEUE_CHILD_DIR");
    // An ordinary run of the whole binary skips this test, which would otherwise never return.
    if (dir == nullptr) GTEST_SKIP() << "run by DurableQueueTest.AKilledProcessLosesNoAcceptedEvent";
    AnalyticsRig rig;
    rig.store = OpenStore(dir, 100);
    VeyraAnalyticsOptions options = rig.Options();
    // Replaces the rig's factory so that the sink can have its own id source; the cloud sink is
    // left out.
    options.makeSinks = [&rig](VeyraAnalytics& a) {
        std::vector<std::unique_ptr<IAnalytic>> sinks;
        SolvoAnalyticOptions s = rig.SolvoOptions();
        s.newReplayId = {}; // a real random id
        auto sink = std::make_unique<SolvoAnalytic>(a, s);
        rig.solvoSink = sink.get();
        sinks.push_back(std::move(sink));
        return sinks;
    };
    VeyraAnalytics analytics(options);
    GameEvents(analytics).OnLevelStarted(7, 0);
    // Reads the id back from the store, so the line is printed once the event is there. An empty
    // store prints "none", which fails the parent's length check.
    const auto stored = rig.store->LoadAll();
    std::printf("accepted %s\n", stored.empty() ? "none" : stored.back().Replay_id().c_str());
    // Stdout is a pipe here and therefore fully buffered; without the flush the line would be lost
    // with the killed process and the parent would wait forever.
    std::fflush(stdout);
    // A handled signal makes pause return, so it is called again.
    for (;;)
        pause();
}

TEST(DurableQueueTest, AKilledProcessLosesNoAcceptedEvent) {
    const auto dir = FreshDir("kill");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("VEYRA_QUEUE_CHILD_DIR", dir.c_str(), 1);
        // Runs this same test binary afresh, narrowed to the child test, so the child does not go
        // on with the parent's copied state.
        execl("/proc/self/exe", "sdk_analytics_test", "--gtest_filter=DurableQueueChild.*", nullptr);
        // Reached when execl fails. _exit skips the exit handlers and stdio buffers inherited from
        // the parent.
        _exit(127);
    }
    // With the parent's write end still open, read would never report end of file if the child
    // died early.
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1) {
        if (c == '\n') {
            // Lines the test framework prints before it are thrown away. On end of file the loop
            // leaves with a partial line, and the checks below report it.
            if (line.rfind("accepted ", 0) == 0) break;
            line.clear();
            continue;
        }
        line += c;
    }
    close(out[0]);
    // Killed right after VeyraEvent returned: nothing gets a chance to run down.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Confirms that SIGKILL ended the child; an early exit, such as 127 after a failed execl, is
    // caught here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child line: " << line;
    ASSERT_EQ(line.rfind("accepted ", 0), 0u) << line;
    const std::string replayId = line.substr(std::string("accepted ").size());
    // A random id in the usual UUID text form has 36 characters, 32 hex digits and 4 hyphens.
    ASSERT_EQ(replayId.size(), 36u) << replayId;

    AnalyticsRig rig;
    rig.withSolvo = false;
    rig.store = OpenStore(dir, 100);
    ASSERT_TRUE(rig.client.LogIn());
    VeyraAnalytics& analytics = rig.Build();
    SolvoAnalytic sink(analytics, rig.SolvoOptions());
    sink.Init();
    ASSERT_TRUE(WaitFor([&] { return sink.Acknowledged() == 1; }));
    const auto sent = rig.BackendEvents();
    ASSERT_EQ(sent.size(), 1u);
    // The same id that the dead process printed shows that its stored event was sent, not a new
    // one made in its place.
    EXPECT_EQ(sent[0].Replay_id(), replayId);
    EXPECT_EQ(sent[0].Name(), "Level_Start");
    EXPECT_EQ(sent[0].Data().at("level"), "7");
    EXPECT_EQ(rig.store->Count(), 0u);
}

} // namespace
