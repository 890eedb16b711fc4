#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/Sjis.h"
#include "notify/MascotNotifier.h"
#include "support/LoopbackHost.h"

namespace tolvane {
namespace {

using test::LoopbackHost;

struct Recorder {
    std::vector<std::string> messages;
    MascotNotifier::MessageSink sink() {
        return [this](const std::string& m) { messages.push_back(m); };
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

}  // namespace
}  // namespace tolvane
