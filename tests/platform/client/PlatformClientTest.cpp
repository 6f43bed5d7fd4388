/*
 * Drives a platform client against a scripted backend and checks the outcome through queue
 * snapshots, console lines, events and the calls the backend recorded. Hooks such as onTrack and
 * onBalance decide how a call ends, while a fake clock and a recording sleeper make times and
 * back-off waits exact. Queued work runs on the client's own threads, so the tests that start them
 * poll with WaitFor before asserting, and share callback results through atomics or a mutex. Where
 * callbacks capture locals, the CloseAtExit guard is declared after those locals, because C++
 * destroys in reverse order and the guard must go first.
 */
#include <gtest/gtest.h>

#include "platform/client/RewardingWindowRequestHandler.h"
#include "platform/client/TokenBalanceRequestHandler.h"
#include "tests/platform/client/ClientTestSupport.h"

using namespace client_test;
using Solvo::Platform::RequestHandlers::TokenBalanceRequestHandler;

namespace {

// Sizes come in queue order. The cast skips handlers of other kinds, so the result can be shorter
// than the queue itself.
std::vector<size_t> BatchSizes(const PlatformClient& client) {
    std::vector<size_t> sizes;
    for (const HandlerPtr& handler : client.RequestQueueSnapshot()) {
        if (auto* track = dynamic_cast<TrackAnalyticsEventsRequestHandler*>(handler.get()))
            sizes.push_back(track->AnalyticsEvents().size());
    }
    return sizes;
}

// Flattens the waiting batches into one list, which hides where one request ends and the next
// begins. A test that cares about the boundaries pairs this with BatchSizes.
std::vector<std::string> QueuedReplayIds(const PlatformClient& client) {
    std::vector<std::string> ids;
    for (const HandlerPtr& handler : client.RequestQueueSnapshot()) {
        if (auto* track = dynamic_cast<TrackAnalyticsEventsRequestHandler*>(handler.get()))
            for (const AnalyticsEvent& e : track->AnalyticsEvents())
                ids.push_back(e.Replay_id());
    }
    return ids;
}

// Every event the backend accepted, by replay id, in order.
std::vector<std::string> Delivered(FakeBackend& backend) {
    // Batch borders are lost here too, so an event delivered twice shows up as a repeated id and a
    // lost one as a gap.
    std::vector<std::string> ids;
    for (const auto& batch : backend.Batches())
        for (const AnalyticsEvent& e : batch)
            ids.push_back(e.Replay_id());
    return ids;
}

// Builds the ids to expect when MakeEvents numbered its events from 0 without gaps: Ids(3) is
// replay-0, replay-1, replay-2, and Ids(0) is empty.
std::vector<std::string> Ids(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back("replay-" + std::to_string(i));
    return ids;
}

} // namespace

// ---- batching

struct BatchCase {
    const char* name;
    // Each number is one separate call made before the call under test, so {8} means a single
    // earlier call with eight events.
    std::vector<int> queuedBefore; // events of requests already waiting unsent
    int handedOver;
    std::vector<size_t> expected; // every queued analytics request afterwards
    // Counts only requests made by the last call, not those it topped up. With 8 waiting and 3
    // handed over, two events fill the old request and one opens a new one: two requests queued,
    // one created.
    size_t created;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of the struct's raw bytes.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class Batching : public ::testing::TestWithParam<BatchCase> {};

// The client is never logged in here, so nothing is sent and the queue can be inspected at rest.
TEST_P(Batching, FillsWaitingRequestsFirstThenPacksAtMostTen) {
    const BatchCase& c = GetParam();
    ClientRig rig;
    // Running number of the next event, which keeps replay ids contiguous over all calls. For {8}
    // and then 3, the calls get 0 to 7 and 8 to 10, and the final check compares against Ids(11).
    int next = 0;
    for (int count : c.queuedBefore) {
        std::vector<AnalyticsEvent> events = MakeEvents(count, next);
        next += count;
        rig.client->TrackAnalyticsEvent(events);
    }
    std::vector<AnalyticsEvent> events = MakeEvents(c.handedOver, next);
    const auto created = rig.client->TrackAnalyticsEvent(events);
    // The client takes the events out of the caller's vector, so a caller must not expect to read
    // them there afterwards.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(created.size(), c.created);
    EXPECT_EQ(BatchSizes(*rig.client), c.expected);
    // Events keep their order across requests.
    EXPECT_EQ(QueuedReplayIds(*rig.client), Ids(next + c.handedOver));
}

// Ten is the most a request holds: 25 splits into 10, 10 and 5, and 11 into 10 and 1. A full
// request is left alone, so 10 waiting plus 4 gives {10, 4}, and handing over nothing must not
// create an empty request. The lambda's names become part of the test names, so they have to be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, Batching,
    ::testing::Values(BatchCase{"TwentyFive", {}, 25, {10, 10, 5}, 3}, BatchCase{"TopsUpEight", {8}, 3, {10, 1}, 1},
                      BatchCase{"ExactlyTen", {}, 10, {10}, 1}, BatchCase{"Eleven", {}, 11, {10, 1}, 2},
                      BatchCase{"FullOneLeftAlone", {10}, 4, {10, 4}, 1}, BatchCase{"None", {}, 0, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformClient, RequestNotReadyToSendIsNotToppedUp) {
    ClientRig rig;
    std::vector<AnalyticsEvent> first = MakeEvents(4);
    auto created = rig.client->TrackAnalyticsEvent(first);
    ASSERT_EQ(created.size(), 1u);
    // Puts the request in the state of one already sent. It still has room for six events, but
    // anything added now could miss the call under way, so the three new events must get a request
    // of their own.
    created[0]->SetRequestStatus(RequestStatus::WaitingForAnswer);
    std::vector<AnalyticsEvent> more = MakeEvents(3, 4);
    rig.client->TrackAnalyticsEvent(more);
    EXPECT_EQ(BatchSizes(*rig.client), (std::vector<size_t>{4, 3}));
}

// ---- the main queue

TEST(PlatformClient, LoginAndOpenTransportAreQueuedOnce) {
    ClientRig rig; // not initialized: nothing works the main queue
    rig.client->Login(VQClient::LoginRequest());
    rig.client->Login(VQClient::LoginRequest());
    rig.client->OpenTransport();
    rig.client->OpenTransport();
    // Four calls leave two entries, one for each kind of request. The second call of a kind finds
    // the first still waiting and adds nothing.
    EXPECT_EQ(rig.client->MainQueueSnapshot().size(), 2u);
    EXPECT_TRUE(rig.console->Contains("[MAIN LOOP] Main Loop is not processing. (Open Transport)"));
}

// Close must tear down both loops, the backend client and the login state, yet leave the object
// reusable.
TEST(PlatformClient, CloseThenInitializeStartsANewLoopAndClient) {
    ClientRig rig;
    ASSERT_TRUE(rig.LogIn());
    EXPECT_EQ(rig.servicesMade.load(), 1);
    rig.client->Close();
    EXPECT_FALSE(rig.client->MainLoopRunning());
    EXPECT_FALSE(rig.client->QueueExecutorRunning());
    EXPECT_FALSE(rig.client->HasClient());
    EXPECT_FALSE(rig.client->Initialized());
    EXPECT_FALSE(rig.client->LoggedIn());
    EXPECT_EQ(rig.backend->disposeCount.load(), 1);
    EXPECT_TRUE(rig.console->Contains("Main Loop Halted!"));
    EXPECT_TRUE(rig.console->Contains("Client is disconnected"));

    ASSERT_TRUE(rig.LogIn());
    EXPECT_TRUE(rig.client->MainLoopRunning());
    // A second service was made, so the disposed one is not reused. The backend's call counts run
    // on over both lives of the client, hence two logins in total.
    EXPECT_EQ(rig.servicesMade.load(), 2);
    EXPECT_EQ(rig.backend->CallCount("login"), 2u);
}

TEST(PlatformClient, AClientThatCannotBeMadeFailsItsRequestsInsteadOfThrowing) {
    ClientRig rig;
    rig.factoryThrows = true;
    // Starts at -1 to tell "not reported yet" from a reported failure, which is 0. Waiting for a
    // change from -1 therefore ends on either outcome.
    std::atomic<int> opened{-1};
    auto closing = rig.CloseAtExit();
    rig.client->OpenTransportCompletedEvent.Add([&](bool success) { opened = success ? 1 : 0; });
    // The factory's exception must stay inside the client. The caller learns of it through the
    // completion event of the OpenTransport request, which carries false.
    EXPECT_NO_THROW(rig.client->Initialize(EnvironmentMode::Live, false));
    rig.client->OpenTransport();
    ASSERT_TRUE(WaitFor([&] { return opened.load() != -1; }));
    EXPECT_EQ(opened.load(), 0);
    EXPECT_FALSE(rig.client->Initialized());
    EXPECT_TRUE(rig.console->Contains("HalvaneClient couldn't be created"));
    EXPECT_TRUE(rig.console->Contains("Platform Core Initialization failed."));
}

TEST(PlatformClient, CloseAbortsACallThatNeverAnswers) {
    ClientRig rig;
    rig.backend->onOpen = BlockUntilStopped;
    rig.client->Initialize(EnvironmentMode::Live, false);
    rig.client->OpenTransport();
    // Close has to meet a call in progress. Without this wait it could run before the request was
    // sent, and the test would pass without any call being aborted.
    ASSERT_TRUE(WaitFor([&] { return rig.backend->CallCount("open") == 1; }));
    rig.client->Close();
    EXPECT_FALSE(rig.client->MainLoopRunning());
    EXPECT_FALSE(rig.client->Initialized());
}

// The main loop's login waits for the RPC lock behind the executor's call that never answers.
TEST(PlatformClient, CloseAbortsTheExecutorsCallWhileTheMainLoopWaitsForIt) {
    ClientRig rig;
    ASSERT_TRUE(rig.LogIn());
    rig.backend->onBalance = BlockUntilStopped;
    rig.client->GetTokenBalances("0xabc", "1");
    ASSERT_TRUE(WaitFor([&] { return rig.backend->CallCount("getTokenBalance") == 1; }));
    rig.client->Login(VQClient::LoginRequest());
    // The count is 2 because LogIn already wrote this line once. The second one shows that the
    // main loop has taken up the new login before Close is called.
    ASSERT_TRUE(WaitFor([&] { return rig.console->Count("[LOGIN] Attempting Login.") == 2; }));
    rig.client->Close();
    EXPECT_FALSE(rig.client->MainLoopRunning());
    EXPECT_FALSE(rig.client->QueueExecutorRunning());
}

TEST(PlatformClient, ServerTimeFollowsTheOffsetOfTheLastLogin) {
    ClientRig rig;
    const int64_t device = rig.clock->UtcNowMs();
    EXPECT_EQ(rig.client->ServerTimeMs(), device);
    // The offset becomes server time minus device time, here -5000 ms, and is added to the device
    // clock from then on.
    rig.backend->serverTime = device - 5000; // the device runs 5 s ahead
    int64_t seenInsideEvent = 0;
    auto closing = rig.CloseAtExit();
    rig.client->LoginSuccessfulEvent.Add([&] { seenInsideEvent = rig.client->ServerTimeMs(); });
    ASSERT_TRUE(rig.LogIn());
    // LogIn can return before the offset has moved, since the success event precedes the move.
    // Asserting at once would race with the main loop's thread.
    ASSERT_TRUE(WaitFor([&] { return rig.client->ServerTimeMs() == device - 5000; }));
    EXPECT_EQ(seenInsideEvent, device); // the event comes before the offset moves
    // Only the device clock advances. The server time follows it by the same 1234 ms, giving
    // device - 3766, with no new login needed.
    rig.clock->Advance(1234);
    EXPECT_EQ(rig.client->ServerTimeMs(), device - 5000 + 1234);
    // The lines follow the offset's move on the main loop's thread.
    ASSERT_TRUE(WaitFor([&] { return rig.console->Contains("Delta Time: 00:00:05"); }));
    // The fake device clock stands at 22:13:20, so a server 5 s behind gives 22:13:15. The delta
    // is written as device minus server, hence without a sign.
    EXPECT_TRUE(rig.console->Contains("Server Time: Tuesday, 14 November 2023 22:13:15"));
    // A dot after the seconds would mean that a fraction is printed. The plain Contains above
    // would still match such a line, so it is ruled out separately.
    EXPECT_FALSE(rig.console->Contains("Delta Time: 00:00:05."));
}

// A login answer without serverTime (or with it of another type, which the reader leaves unset) is no clock:
// the offset of the login before stays.
TEST(PlatformClient, ALoginAnswerWithoutServerTimeKeepsThePreviousOffset) {
    ClientRig rig;
    const int64_t device = rig.clock->UtcNowMs();
    rig.backend->serverTime = device - 5000;
    auto closing = rig.CloseAtExit();
    ASSERT_TRUE(rig.LogIn());
    ASSERT_TRUE(WaitFor([&] { return rig.console->Contains("Delta Time: 00:00:05"); }));
    // From here the answer lacks the field. Taking it as 0 would throw the clock far off, so the
    // client must treat it as absent.
    rig.backend->sendServerTime = false;
    rig.client->Login(VQClient::LoginRequest());
    ASSERT_TRUE(
        WaitFor([&] { return rig.console->Contains("Server Time: not in the login answer, the offset stays"); }));
    EXPECT_EQ(rig.client->ServerTimeMs(), device - 5000);
    // The delta line is written at each login, also when the offset merely stays: once for the
    // first answer and once for the second.
    EXPECT_EQ(rig.console->Count("Delta Time: 00:00:05"), 2u);
}

// ---- the queue executor

TEST(PlatformClient, BackOffDoublesToSixteenSecondsAndResetsOnSuccess) {
    ClientRig rig;
    std::atomic<int> failuresLeft{6};
    auto closing = rig.CloseAtExit();
    // A thrown transport error leaves the batch queued for another attempt, after a back-off wait
    // that the sleeper records.
    rig.backend->onTrack = [&](const std::vector<AnalyticsEvent>&, std::stop_token) {
        if (failuresLeft.load() > 0) {
            failuresLeft.fetch_sub(1);
            throw std::runtime_error("connection refused");
        }
        return true;
    };
    ASSERT_TRUE(rig.LogIn());
    // Forgets the waits recorded up to the login, so that the list compared below holds nothing
    // but back-offs.
    rig.sleeper->Clear();
    std::vector<AnalyticsEvent> events = MakeEvents(1);
    rig.client->TrackAnalyticsEvent(events);
    ASSERT_TRUE(WaitFor([&] { return rig.backend->Batches().size() == 1; }));
    // Six failures give six waits, doubling from 1 s until the cap: after 8000 comes 16000, and
    // the sixth wait stays at 16000. The seventh send succeeds.
    EXPECT_EQ(rig.sleeper->Waits(), (std::vector<int64_t>{1000, 2000, 4000, 8000, 16000, 16000}));
    // The backend records the batch before the client has removed the request, so the queue needs
    // its own wait. Only then is the failure counter settled.
    ASSERT_TRUE(WaitFor([&] { return rig.client->RequestQueueSnapshot().empty(); }));
    EXPECT_EQ(rig.client->FailedQueueExecutionAttempts(), 0);

    // After the success the next failure waits 1 s again.
    failuresLeft = 1;
    rig.sleeper->Clear();
    std::vector<AnalyticsEvent> more = MakeEvents(1, 1);
    rig.client->TrackAnalyticsEvent(more);
    ASSERT_TRUE(WaitFor([&] { return rig.backend->Batches().size() == 2; }));
    EXPECT_EQ(rig.sleeper->Waits(), (std::vector<int64_t>{1000}));
    // Nine sends in all, seven for the first event and two for the second, yet each event was
    // accepted once.
    EXPECT_EQ(Delivered(*rig.backend), Ids(2));
}

TEST(PlatformClient, InvalidDataIsDroppedAndHandedBack) {
    ClientRig rig;
    // The return type is spelled out because a lambda that only throws would deduce void, which
    // does not fit a hook returning bool.
    rig.backend->onTrack = [](const std::vector<AnalyticsEvent>&, std::stop_token) -> bool {
        throw MakeServiceError(VQClient::ErrorCode::InvalidSDKAPIKey);
    };
    std::vector<std::pair<RequestStatus, bool>> failures;
    std::mutex m;
    auto closing = rig.CloseAtExit();
    const TrackOwner owner = MakeTrackOwner([&](const TrackResult& result) {
        std::lock_guard lock(m);
        failures.emplace_back(result.status, result.kept);
    });
    ASSERT_TRUE(rig.LogIn());
    std::vector<AnalyticsEvent> events = MakeEvents(3);
    rig.client->TrackAnalyticsEvent(events, owner);
    // The failure is reported after the request has left the queue.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(m);
        return !failures.empty();
    }));
    EXPECT_TRUE(rig.client->RequestQueueSnapshot().empty());
    std::lock_guard lock(m);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, RequestStatus::FailedInvalidData);
    // kept is false: the client has given the request up, and its events are the owner's again.
    // One backend call in total confirms that it was not resent.
    EXPECT_FALSE(failures[0].second);
    EXPECT_EQ(rig.backend->CallCount("trackEvents"), 1u);
    EXPECT_TRUE(rig.console->Contains("Request Failed Due To Invalid Data"));
}

namespace {
// Ends its first attempt timed out, as a call whose timer fired and that reported nothing else would.
class TimesOutOnceHandler final : public Solvo::Platform::RequestHandlers::RequestHandler {
public:
    // Set up front because a request has to be ready to send before the executor takes it.
    explicit TimesOutOnceHandler(PlatformClient& client) : RequestHandler(client) {
        SetRequestStatus(RequestStatus::ReadyToSend);
    }
    // Replaces the whole send, so the outcome depends only on the counter. It is raised before it
    // is read: the first send sees 1 and times out, the second sees 2 and succeeds.
    void SendRequest(std::stop_token) override {
        sends.fetch_add(1);
        SetRequestStatus(sends.load() == 1 ? RequestStatus::FailedTimeOut : RequestStatus::SuccessCompleted);
    }
    void OnRequestCompletedCallback(RequestStatus) override {}
    // kept tells whether the request stays in the queue after this attempt. Only a timeout that is
    // kept counts, so the final success leaves the counter at 1.
    void OnQueueResult(bool kept) override {
        if (Status() == RequestStatus::FailedTimeOut && kept) keptAfterTimeOut.fetch_add(1);
    }
    std::string_view ClassName() const override { return "Tests.TimesOutOnceHandler"; }
    std::atomic<int> sends{0};
    std::atomic<int> keptAfterTimeOut{0};

protected:
    // The base class requires these three, but SendRequest above does not reach them.
    void Call(std::stop_token) override {}
    std::string BackendErrorLine(const VQClient::ServiceError&) const override { return {}; }
    std::string FailureLine(const std::exception&) const override { return {}; }
};
} // namespace

TEST(PlatformClient, TimedOutRequestIsSentAgainAtOnce) {
    ClientRig rig;
    ASSERT_TRUE(rig.LogIn());
    rig.sleeper->Clear();
    std::atomic<int> failed{0};
    auto closing = rig.CloseAtExit();
    rig.client->RequestFailedEvent.Add([&](HandlerPtr h) {
        if (h->Status() == RequestStatus::FailedTimeOut) failed.fetch_add(1);
    });
    // The test holds its own shared pointer so that the counters can still be read after the queue
    // has let go of the handler.
    auto handler = std::make_shared<TimesOutOnceHandler>(*rig.client);
    rig.client->EnqueueRequest(handler);
    ASSERT_TRUE(WaitFor([&] { return rig.client->RequestQueueSnapshot().empty(); }));
    EXPECT_EQ(handler->sends.load(), 2);
    EXPECT_EQ(failed.load(), 1);
    EXPECT_EQ(handler->keptAfterTimeOut.load(), 1);
    // Unlike a refused connection, a timeout goes straight to the next attempt, so the sleeper
    // must have recorded no wait since Clear.
    EXPECT_TRUE(rig.sleeper->Waits().empty()); // no back-off
    EXPECT_TRUE(rig.console->Contains("Request Time out"));
}

TEST(PlatformClient, TimerAbortsACallThatDoesNotAnswer) {
    ClientRig rig;
    ASSERT_TRUE(rig.LogIn());
    std::atomic<int> attempts{0};
    rig.backend->onBalance = [&](std::stop_token stop) {
        // Only the first attempt hangs, until the timer requests a stop. The second returns at
        // once and lets the queue drain.
        if (attempts.fetch_add(1) == 0) BlockUntilStopped(stop);
    };
    std::vector<RequestStatus> reported;
    std::mutex m;
    auto closing = rig.CloseAtExit();
    rig.client->TokenBalanceRequestResulted.Add([&](std::string, std::string, RequestStatus s) {
        std::lock_guard lock(m);
        reported.push_back(s);
    });
    // Switched on after the login, so that the timeouts fire for the balance request and not for
    // the login calls.
    rig.sleeper->fireTimeouts = true;
    rig.client->GetTokenBalances("0xabc", "7");
    ASSERT_TRUE(WaitFor([&] { return rig.client->RequestQueueSnapshot().empty(); }));
    EXPECT_TRUE(rig.console->Contains("TokenBalanceRequestHandler is timed out at: "));
    EXPECT_TRUE(rig.console->Contains("Request Cancelled"));
    std::lock_guard lock(m);
    // One report for each attempt. The aborted call ends as cancelled and reports FailedUnknown,
    // not FailedTimeOut, although the timer caused it; the resend then succeeds.
    EXPECT_EQ(reported, (std::vector<RequestStatus>{RequestStatus::FailedUnknown, RequestStatus::SuccessCompleted}));
}

TEST(PlatformClient, ExpiredSessionIdlesTheQueueUntilTheNextLogin) {
    ClientRig rig;
    std::atomic<bool> expire{true};
    rig.backend->onTrack = [&](const std::vector<AnalyticsEvent>&, std::stop_token) -> bool {
        // exchange returns the old value and clears the flag in one step, so exactly one call
        // fails, whichever thread makes it.
        if (expire.exchange(false)) throw MakeServiceError(VQClient::ErrorCode::InvalidSession);
        return true;
    };
    std::atomic<int> expiredAndKept{0};
    auto closing = rig.CloseAtExit();
    const TrackOwner owner = MakeTrackOwner([&](const TrackResult& result) {
        if (result.status == RequestStatus::FailedSessionExpired && result.kept) expiredAndKept.fetch_add(1);
    });
    ASSERT_TRUE(rig.LogIn());
    std::vector<AnalyticsEvent> events = MakeEvents(2);
    rig.client->TrackAnalyticsEvent(events, owner);
    ASSERT_TRUE(WaitFor([&] { return !rig.client->LoggedIn(); }));
    // Logged out: through three more passes of each loop the request stays at the head, not sent again.
    ASSERT_TRUE(rig.sleeper->WaitForPolls(3));
    EXPECT_EQ(rig.backend->CallCount("trackEvents"), 1u);
    ASSERT_EQ(rig.client->RequestQueueSnapshot().size(), 1u);
    // The status is back to ReadyToSend, not left at FailedSessionExpired. That is what lets the
    // executor pick the request up after the next login.
    EXPECT_EQ(rig.client->RequestQueueSnapshot()[0]->Status(), RequestStatus::ReadyToSend);

    rig.client->Login(VQClient::LoginRequest());
    ASSERT_TRUE(WaitFor([&] { return rig.client->RequestQueueSnapshot().empty(); }));
    // The owner hears of the expiry once, with kept set, and so must not queue the events again
    // itself.
    EXPECT_EQ(expiredAndKept.load(), 1);
    EXPECT_EQ(Delivered(*rig.backend), Ids(2));
}

// A failed batch that the executor keeps must not also go back to the sink: each event stays pending once.
TEST(PlatformClient, FailedBatchEventsArePendingExactlyOnce) {
    ClientRig rig;
    std::atomic<int> failuresLeft{2};
    rig.backend->onTrack = [&](const std::vector<AnalyticsEvent>& events, std::stop_token) -> bool {
        // Refuses the batch of three twice by returning false instead of throwing. The third
        // attempt is accepted, which makes the single entry in Batches.
        if (events.size() == 3 && failuresLeft.load() > 0) {
            failuresLeft.fetch_sub(1);
            return false; // the backend refused the batch
        }
        return true;
    };
    // The owner's side: a batch's events come back only when the client drops the request.
    std::mutex m;
    std::vector<AnalyticsEvent> handedBack;
    auto closing = rig.CloseAtExit();
    const TrackOwner owner = MakeTrackOwner([&](const TrackResult& result) {
        // A kept request still holds its events, and a successful one has delivered them. Taking
        // them back in either case would make them pending or sent twice.
        if (result.kept || result.status == RequestStatus::SuccessCompleted) return;
        std::lock_guard lock(m);
        handedBack.insert(handedBack.end(), result.events.begin(), result.events.end());
    });
    ASSERT_TRUE(rig.LogIn());
    std::vector<AnalyticsEvent> events = MakeEvents(3);
    rig.client->TrackAnalyticsEvent(events, owner);
    ASSERT_TRUE(WaitFor([&] { return rig.backend->Batches().size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return rig.client->RequestQueueSnapshot().empty(); }));
    EXPECT_EQ(Delivered(*rig.backend), Ids(3));
    EXPECT_TRUE(handedBack.empty());
    EXPECT_TRUE(
        rig.console->Contains("[TrackAnalyticsEvent Result] [FAIL][TrackAnalyticsEvent Result] "
                              "[AnalyticsEvent] Level_Start replay-0:"));
    // The session id is the bearer of the call: its line keeps its shape, never the id.
    EXPECT_TRUE(rig.console->Contains("Sending analytics event request with sessionId: (hidden)"));
    EXPECT_FALSE(rig.console->Contains("session-1"));
}

// ---- request handlers

struct LoginFailureCase {
    const char* name;
    // Throws the error that the backend's login should end with; the hook runs it in place of an
    // answer.
    std::function<void()> fail;
    RequestStatus expected;
};

void PrintTo(const LoginFailureCase& c, std::ostream* os) { *os << c.name; }

class LoginFailures : public ::testing::TestWithParam<LoginFailureCase> {};

TEST_P(LoginFailures, BecomeTheirStatus) {
    ClientRig rig;
    // The init-capture copies the function into the hook, which then does not depend on the
    // parameter object.
    rig.backend->onLogin = [fail = GetParam().fail](const VQClient::LoginRequest&, std::stop_token) { fail(); };
    std::vector<RequestStatus> statuses;
    std::mutex m;
    auto closing = rig.CloseAtExit();
    rig.client->LoginFailedEvent.Add([&](RequestStatus s) {
        std::lock_guard lock(m);
        statuses.push_back(s);
    });
    // Initialize and OpenTransport are called singly instead of through LogIn, because here the
    // login is meant to fail.
    rig.client->Initialize(EnvironmentMode::Live, false);
    rig.client->OpenTransport();
    ASSERT_TRUE(WaitFor([&] { return rig.client->Initialized(); }));
    rig.client->Login(VQClient::LoginRequest());
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(m);
        return !statuses.empty();
    }));
    EXPECT_EQ(statuses[0], GetParam().expected);
    EXPECT_FALSE(rig.client->LoggedIn());
    // The executor runs only for a logged-in client, so a failed login must not start it.
    EXPECT_FALSE(rig.client->QueueExecutorRunning());
}

// A wrong key and wrong credentials both count as invalid data. An unknown service error and a
// plain transport exception both end as FailedUnknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFailures,
    ::testing::Values(
        LoginFailureCase{"InvalidSession", [] { throw MakeServiceError(VQClient::ErrorCode::InvalidSession); },
                         RequestStatus::FailedSessionExpired},
        LoginFailureCase{"InvalidSDKAPIKey", [] { throw MakeServiceError(VQClient::ErrorCode::InvalidSDKAPIKey); },
                         RequestStatus::FailedInvalidData},
        LoginFailureCase{"InvalidCredentials", [] { throw MakeServiceError(VQClient::ErrorCode::InvalidCredentials); },
                         RequestStatus::FailedInvalidData},
        LoginFailureCase{"UnknownError", [] { throw MakeServiceError(VQClient::ErrorCode::UnknownError); },
                         RequestStatus::FailedUnknown},
        LoginFailureCase{"Transport", [] { throw std::runtime_error("connection reset"); },
                         RequestStatus::FailedUnknown}),
    [](const auto& info) { return std::string(info.param.name); });

// Each balance and window request carries and reports its own NFT.
TEST(PlatformClient, BalanceAndWindowRequestsKeepTheirOwnParameters) {
    ClientRig rig;
    std::atomic<int> balanceCalls{0};
    rig.backend->onBalance = [&](std::stop_token) {
        // fetch_add returns the value before the increment, so 1 means the second call: the first
        // send for token 2 fails and its resend, the third call, succeeds.
        if (balanceCalls.fetch_add(1) == 1) throw MakeServiceError(VQClient::ErrorCode::UnknownError, "down");
    };
    std::mutex m;
    std::vector<std::tuple<std::string, std::string, RequestStatus>> balances;
    std::vector<std::tuple<std::string, int64_t, RequestStatus>> windows;
    auto closing = rig.CloseAtExit();
    rig.client->TokenBalanceRequestResulted.Add([&](std::string nft, std::string tokens, RequestStatus s) {
        std::lock_guard lock(m);
        balances.emplace_back(nft, tokens, s);
    });
    rig.client->RewardingWindowRequestResulted.Add([&](std::string nft, int64_t secs, RequestStatus s) {
        std::lock_guard lock(m);
        windows.emplace_back(nft, secs, s);
    });
    // Queued before the login, so all four wait and then go out in this order.
    rig.client->GetTokenBalances("0xaaa", "1");
    rig.client->GetTokenBalances("0xbbb", "2");
    rig.client->GetRewardingWindow("1");
    rig.client->GetRewardingWindow("2");
    ASSERT_TRUE(rig.LogIn());
    ASSERT_TRUE(WaitFor([&] { return rig.client->RequestQueueSnapshot().empty(); }));
    std::lock_guard lock(m);
    using B = std::tuple<std::string, std::string, RequestStatus>;
    // The failed attempt reports its own token id with an empty balance, and the resend reports
    // the same id with the value. A parameter shared between requests would mix up ids 1 and 2
    // here.
    EXPECT_EQ(balances, (std::vector<B>{B{"1", "balance-of-1", RequestStatus::SuccessCompleted},
                                        B{"2", "", RequestStatus::FailedUnknown},
                                        B{"2", "balance-of-2", RequestStatus::SuccessCompleted}}));
    using W = std::tuple<std::string, int64_t, RequestStatus>;
    EXPECT_EQ(windows, (std::vector<W>{W{"1", 3600, RequestStatus::SuccessCompleted},
                                       W{"2", 3600, RequestStatus::SuccessCompleted}}));
    std::lock_guard backendLock(rig.backend->mutex);
    using A = std::pair<std::string, std::string>;
    // The pair for token 2 appears twice because the resend carries the same arguments as the
    // failed attempt.
    EXPECT_EQ(rig.backend->balanceArgs, (std::vector<A>{A{"0xaaa", "1"}, A{"0xbbb", "2"}, A{"0xbbb", "2"}}));
    EXPECT_EQ(rig.backend->windowArgs, (std::vector<std::string>{"1", "2"}));
}

// Each call's outcome is acted on in the pass that sent it, and each pass sends at most one request: the queue's
// 100 ms looks pace the sends, not the reports.
TEST(PlatformClient, AnOutcomeIsActedOnInItsOwnPassAndEachPassSendsOnce) {
    ClientRig rig;
    std::mutex m;
    // Both lists hold pass numbers, read from the poll counter of the thread that runs the hook or
    // the event. Equal numbers mean the same pass.
    std::vector<int64_t> sentIn, succeededIn;
    rig.backend->onBalance = [&](std::stop_token) {
        std::lock_guard lock(m);
        sentIn.push_back(rig.sleeper->PollsOfThisThread());
    };
    // Both kinds of call record into one list, so the spacing is checked across kinds and not just
    // between balance requests.
    rig.backend->onWindow = rig.backend->onBalance;
    auto closing = rig.CloseAtExit();
    rig.client->RequestSucceededEvent.Add([&](HandlerPtr h) {
        // Login and transport requests succeed on the main loop's thread, whose poll count is a
        // different one and cannot be compared.
        if (h->ClassName().find("Login") != std::string_view::npos ||
            h->ClassName().find("OpenTransport") != std::string_view::npos)
            return; // the main loop's
        std::lock_guard lock(m);
        succeededIn.push_back(rig.sleeper->PollsOfThisThread());
    });
    rig.client->GetTokenBalances("0xaaa", "1");
    rig.client->GetRewardingWindow("1");
    rig.client->GetTokenBalances("0xaaa", "2");
    ASSERT_TRUE(rig.LogIn());
    ASSERT_TRUE(WaitFor([&] { return rig.client->RequestQueueSnapshot().empty(); }));
    std::lock_guard lock(m);
    ASSERT_EQ(sentIn.size(), 3u);
    EXPECT_EQ(succeededIn, sentIn);
    // Consecutive passes with one send in each: if the first goes out in pass 4, the others follow
    // in 5 and 6.
    EXPECT_EQ(sentIn[1], sentIn[0] + 1);
    EXPECT_EQ(sentIn[2], sentIn[1] + 1);
}

TEST(PlatformClient, StatusLinesNameTheHandlerAndTheServerTime) {
    ClientRig rig;
    // Set before the handler is built, because construction already writes the ready line with the
    // time. Without a login there is no offset, so the server time equals this value.
    rig.clock->Set(1'700'000'000'123);
    // The handler is never queued; its status lines come from the status change alone, not from
    // the loops.
    TokenBalanceRequestHandler handler(*rig.client, "0xabc", "5");
    EXPECT_TRUE(rig.console->Contains(
        "Solvo.Platform.RequestHandlers.TokenBalanceRequestHandler is ready to be sent at: 1700000000123"));
    handler.SetRequestStatus(RequestStatus::FailedSessionExpired);
    EXPECT_TRUE(rig.console->Contains(
        "Solvo.Platform.RequestHandlers.TokenBalanceRequestHandler is failed because session was expired: "
        "1700000000123"));
}
