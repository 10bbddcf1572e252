/*
 * Follows log lines to three outputs with separate rules: live LogCapture objects record every
 * level, stderr shows lines from the echo level up unless echo is off or a capture is live, and an
 * open log file filters by its own level. Echo settings, file and stamp are process-wide, so tests
 * that change them must put them back.
 */
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace eng {
namespace {

// Puts the process-wide echo settings back so one test cannot silence another.
class LogEchoTest : public ::testing::Test {
protected:
    void TearDown() override {
        // These are the defaults that the first echo test relies on, whatever order the tests run
        // in.
        Log::setEcho(LogLevel::Warning);
        Log::setEchoEnabled(true);
    }

    // Takes a plain function pointer, so only lambdas that capture nothing fit. GoogleTest allows
    // one stderr capture at a time, so these calls must not nest.
    static std::string stderrOf(void (*emit)()) {
        ::testing::internal::CaptureStderr();
        emit();
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST(LogCaptureTest, RecordsEveryLevelInOrderWithTextsByteForByte) {
    LogCapture capture;
    Log::debug("d");
    Log::info("开始游戏");
    Log::warning("  spaced\tand\nmulti-line  ");
    Log::error("");
    // The length is spelled out because a bare literal would end at the nul: 3 + 1 + 6 = 10 bytes.
    Log::write(LogLevel::Info, std::string_view("nul\0inside", 10));

    const std::vector<LogLine> expected = {
        {LogLevel::Debug, "d"},
        {LogLevel::Info, "开始游戏"},
        {LogLevel::Warning, "  spaced\tand\nmulti-line  "},
        {LogLevel::Error, ""},
        {LogLevel::Info, std::string("nul\0inside", 10)},
    };
    EXPECT_EQ(capture.lines(), expected);
}

TEST(LogCaptureTest, NestedCapturesBothSeeLinesUntilEachEnds) {
    LogCapture outer;
    Log::info("before");
    {
        // Starts after "before", so it holds only "both"; its end must not stop the outer capture.
        LogCapture inner;
        Log::info("both");
        EXPECT_EQ(inner.texts(), (std::vector<std::string>{"both"}));
    }
    Log::info("after");
    EXPECT_EQ(outer.texts(), (std::vector<std::string>{"before", "both", "after"}));
}

TEST(LogCaptureTest, ContainsAndCountMatchPartsOfLinesAndClearForgets) {
    LogCapture capture;
    Log::warning("host: unknown method Foo");
    Log::info("host: KeFu()");
    Log::info("金币 +10");

    EXPECT_TRUE(capture.contains("unknown method Foo"));
    EXPECT_TRUE(capture.contains(LogLevel::Warning, "Foo"));
    EXPECT_FALSE(capture.contains(LogLevel::Info, "Foo"));
    EXPECT_TRUE(capture.contains("金币"));
    EXPECT_FALSE(capture.contains("Bar"));
    EXPECT_EQ(capture.count("host: "), 2);

    capture.clear();
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(capture.count("host: "), 0);
}

TEST_F(LogEchoTest, EchoesWarningsAndErrorsByDefaultAndMoreWhenWidened) {
    // A live capture would keep stderr quiet and make the checks below fail for the wrong reason.
    ASSERT_FALSE(LogCapture::anyActive());
    EXPECT_EQ(stderrOf([] {
                  Log::debug("quiet");
                  Log::info("quiet");
                  Log::warning("low fuel");
                  Log::error("存档失败");
              }),
              "[warn] low fuel\n[error] 存档失败\n");

    Log::setEcho(LogLevel::Debug);
    EXPECT_EQ(stderrOf([] {
                  Log::debug("a");
                  Log::info("b");
              }),
              "[debug] a\n[info] b\n");

    Log::setEcho(LogLevel::Error);
    EXPECT_EQ(stderrOf([] { Log::warning("hidden"); }), "");

    // The level is still Error here, so only the switch can hide an error line.
    Log::setEchoEnabled(false);
    EXPECT_EQ(stderrOf([] { Log::error("hidden"); }), "");
}

TEST_F(LogEchoTest, CapturingKeepsStderrQuiet) {
    LogCapture capture;
    EXPECT_EQ(stderrOf([] { Log::error("only captured"); }), "");
    EXPECT_TRUE(capture.contains(LogLevel::Error, "only captured"));
}

// The log file takes its levels and stamp whatever the echo does, live captures included.
TEST_F(LogEchoTest, TheLogFileKeepsLinesFromItsLevelWithTheirStamp) {
    std::string path = ::testing::TempDir() + "prowl-log-file-test.log";
    std::string error;
    ASSERT_TRUE(Log::openFile(path, LogLevel::Info, error)) << error;
    // Counts the stamps asked for. "kept" gets f1, which shows that the debug line below the
    // file's level never asked for one.
    int n = 0;
    Log::setFileStamp([&] { return "f" + std::to_string(++n) + " "; });
    {
        LogCapture capture;
        Log::debug("below the level");
        Log::info("kept");
    }
    Log::setEchoEnabled(false);
    Log::error("also kept");
    // The stamp refers to the local n, so it must be removed before this test returns.
    Log::setFileStamp({});
    Log::closeFile();
    Log::info("after closing");
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "f1 [info] kept\nf2 [error] also kept\n");
    EXPECT_FALSE(Log::openFile("/no/such/folder/x.log", LogLevel::Info, error));
    EXPECT_EQ(error, "cannot write log file /no/such/folder/x.log");
}

}  // namespace
}  // namespace eng
