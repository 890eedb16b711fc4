#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/Sjis.h"
#include "notify/MascotNotifier.h"
#include "support/LoopbackHost.h"

namespace tolvane {
namespace {

using test::LoopbackHost;

struct Recorder {
    std::vector<std::string> messages;
    std::vector<std::string> remarks;
    MascotNotifier::MessageSink sink() {
        return [this](const std::string& m) { messages.push_back(m); };
    }
    MascotNotifier::MessageSink remarkSink() {
        return [this](const std::string& m) { remarks.push_back(m); };
    }
};

TEST(MascotNotifier, RequestIsFiveLinesJoinedByCrLf) {
    EXPECT_EQ(BuildSstpRequest("\\h\\s[0]ファイルを作成しました。", 1234),
              "SEND SSTP/1.4\r\nSender: Tolvane\r\nScript: \\h\\s[0]ファイルを作成しました。\\e\r\n"
              "HWnd:1234\r\nCharset: Shift_JIS");
    EXPECT_EQ(BuildSstpRequest("", -5).substr(44), "HWnd:-5\r\nCharset: Shift_JIS");
}

TEST(MascotNotifier, SendsTheShiftJisBytesToTheHostOnTheMascotPort) {
    LoopbackHost host;
    MascotSettings settings{"Tmainform", host.port(), true};
    Recorder recorder;
    MascotNotifier notifier(
        settings, [] { return std::int64_t{1234}; }, recorder.sink());
    EXPECT_TRUE(notifier.MascotAvailable());
    const std::string script = "\\h\\s[0]ファイルを作成しました。";
    notifier.SendScript(script);
    host.Stop();
    const std::string expected = Utf8ToSjis(BuildSstpRequest(script, 1234));
    ASSERT_EQ(host.Received(), std::vector<std::string>{expected});
    // No NUL and no final CR LF; Japanese characters take two bytes each.
    EXPECT_EQ(expected.find('\0'), std::string::npos);
    EXPECT_NE(expected.substr(expected.size() - 2), "\r\n");
    EXPECT_EQ(expected.size(), BuildSstpRequest("\\h\\s[0]", 1234).size() + 12 * 2);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(MascotNotifier, NothingIsSentWhileNotificationsAreOff) {
    LoopbackHost host;
    MascotSettings settings{"Tmainform", host.port(), false};
    Recorder recorder;
    MascotNotifier notifier(settings, nullptr, recorder.sink());
    EXPECT_FALSE(notifier.MascotAvailable());
    EXPECT_TRUE(notifier.FindMascotWindow());  // the host is there, but not asked
    notifier.SendScript("\\h\\s[0]test");
    host.Stop();
    EXPECT_TRUE(host.Received().empty());
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(MascotNotifier, AVanishedHostGivesTheFailureMessage) {
    auto host = std::make_unique<LoopbackHost>();
    MascotSettings settings{"Tmainform", host->port(), true};
    Recorder recorder;
    MascotNotifier notifier(settings, nullptr, recorder.sink());
    EXPECT_TRUE(notifier.MascotAvailable());
    host.reset();  // the host goes away between the question and the send
    EXPECT_FALSE(notifier.MascotAvailable());
    notifier.SendScript("\\h\\s[0]test");
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"送信に失敗しました。"});
}

TEST(MascotNotifier, PortsOutsideTheTcpRangeFindNoHost) {
    for (std::int32_t port : {0, -1, 65536, 2147483647}) {
        MascotSettings settings{"Tmainform", port, true};
        MascotNotifier notifier(settings, nullptr, nullptr);
        EXPECT_FALSE(notifier.MascotAvailable()) << port;
    }
}

TEST(MascotNotifier, JudgesTheRepliesBytesSoFar) {
    const std::string longHeader = "SSTP/1.4 200 OK\r\nX: " + std::string(kMaxSstpReplyBytes, 'a');
    const struct {
        std::string received;
        SstpReply expected;
    } cases[] = {
        {"", SstpReply::Incomplete},
        {"SST", SstpReply::Incomplete},
        {"SSTP/1.4 200 OK\r\n", SstpReply::Incomplete},
        {"SSTP/1.4 200 OK\r\nCharset: Shift_JIS\r\n", SstpReply::Incomplete},
        {"SSTP/1.4 200 OK\r\n\r\n", SstpReply::Complete},
        {"SSTP/1.4 204 No Content\r\nCharset: Shift_JIS\r\n\r\n", SstpReply::Complete},
        {"SSTP/1.4 200 OK\n\n", SstpReply::Complete},  // a host that ends lines with LF only
        {"SSTP/1.4 200 OK\r\n\r\nmore after the end", SstpReply::Complete},
        {"HTTP/1.1 400 Bad Request\r\n\r\n", SstpReply::Garbage},
        {"X", SstpReply::Garbage},
        {std::string("SS\0", 3), SstpReply::Garbage},
        {longHeader, SstpReply::Garbage},  // no header is that long: a flood
        {longHeader.substr(0, kMaxSstpReplyBytes - 1), SstpReply::Incomplete},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeSstpReply(c.received), c.expected) << c.received.substr(0, 40);
}

// Each script goes out as the program's notices send it: ask whether the host is there, then send
// (else the caller shows its own message box). With every kind of host each send takes at most the
// deadline of 2 s, a host that never answers costs it once, the question and the request share one
// connection, and message boxes appear only where the host is absent.
TEST(MascotNotifier, EveryKindOfHostCostsAtMostTheDeadline) {
    using Behaviour = LoopbackHost::Behaviour;
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        Behaviour behaviour;
        bool stopped;     // absent: nothing listens on the port
        int requests;     // requests the host receives of the three scripts
        int callerBoxes;  // scripts for which the host was not there
        bool answers;     // no remark that the host does not answer
    } cases[] = {
        {"answers and closes", Behaviour::AnswersAndCloses, false, 3, 0, true},
        {"answers and holds", Behaviour::AnswersAndHolds, false, 3, 0, true},
        {"floods", Behaviour::Floods, false, 3, 0, true},
        {"never answers", Behaviour::NeverAnswers, false, 3, 0, false},
        {"trickles", Behaviour::Trickles, false, 3, 0, false},
        {"one connection only", Behaviour::OneConnectionOnly, false, 1, 2, false},
        {"absent", Behaviour::AnswersAndCloses, true, 0, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHost host(c.behaviour);
        if (c.stopped) host.Stop();
        MascotSettings settings{"Tmainform", host.port(), true};
        Recorder recorder;
        MascotNotifier notifier(
            settings, [] { return std::int64_t{7}; }, recorder.sink(), recorder.remarkSink());
        ASSERT_EQ(notifier.replyTimeoutMs, 2000);
        int callerBoxes = 0;
        std::vector<milliseconds> sends;
        for (int i = 0; i < 3; ++i) {
            if (!notifier.MascotAvailable()) {
                ++callerBoxes;
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            notifier.SendScript("\\h\\s[0]" + std::to_string(i));
            sends.push_back(
                std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start));
        }
        // The first send may wait out the deadline; none waits for the host to close, and after
        // a host let the deadline pass none waits at all.
        for (std::size_t i = 0; i < sends.size(); ++i)
            EXPECT_LT(sends[i], milliseconds(i == 0 && !c.answers ? 3500 : 1000)) << "send " << i;
        EXPECT_EQ(callerBoxes, c.callerBoxes);
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_EQ(recorder.remarks.size(), c.answers ? 0u : 1u);
        EXPECT_EQ(notifier.HostAnswers(), c.answers);
        host.WaitForRequests(static_cast<std::size_t>(c.requests));
        host.Stop();
        // Each on a connection of its own; the host's threads may note them in any order.
        auto received = host.Received();
        std::vector<std::string> expected;
        for (int i = 0; i < c.requests; ++i)
            expected.push_back(Utf8ToSjis(BuildSstpRequest("\\h\\s[0]" + std::to_string(i), 7)));
        std::sort(received.begin(), received.end());
        EXPECT_EQ(received, expected);
        EXPECT_EQ(host.Connections(), c.requests);
    }
}

}  // namespace
}  // namespace tolvane
