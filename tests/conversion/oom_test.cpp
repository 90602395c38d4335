// SPDX-License-Identifier: GPL-3.0-or-later
// Running out of memory during a conversion fails it cleanly: no crash, no
// statement file left behind. A child process converts a large file under a
// small address-space limit.
#include <gtest/gtest.h>

#ifdef _WIN32

namespace qifimport {
namespace {

TEST(OutOfMemory, ConversionFailsCleanly) {
    GTEST_SKIP() << "Windows has no address-space limit (RLIMIT_AS) for a forked child";
}

}  // namespace
}  // namespace qifimport

#else

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "conversion/qif_file.h"
#include "tests/support/memory_limit.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

enum ChildResult { kFailedCleanly = 10, kSucceeded = 11, kLeftAFile = 12, kOtherOutcome = 13 };

TEST(OutOfMemory, ConversionFailsCleanly) {
    if (testing::kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    }
    testing::TempDir dir;
    {
        std::ofstream qif(dir / "big.qif", std::ios::binary);
        for (int i = 0; i < 400000; ++i) {
            qif << "D1/1/2008\r\nT-" << i << ".00\r\nPPayee number " << i
                << " with a longer name\r\nMA memo for this transaction\r\n^\r\n";
        }
    }
    const auto tsw = dir / "big.tsw";
    const auto errors = dir / "stderr.txt";
    const rlim_t limit = testing::MappedBytes() + 192U * 1024U * 1024U;

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Whatever libxml2 would print lands in the file, for the parent to see.
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) {
            _exit(kOtherOutcome);
        }
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        CQIFFile reader;
        const bool ok = reader.OpenFile(dir / "big.qif") && reader.ConvertQIFtoTSW(tsw, {});
        if (ok) {
            _exit(kSucceeded);
        }
        if (std::filesystem::exists(tsw)) {
            _exit(kLeftAFile);
        }
        _exit(reader.Report().status == ConversionStatus::OutOfMemory ? kFailedCleanly
                                                                      : kOtherOutcome);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kFailedCleanly);
    EXPECT_FALSE(std::filesystem::exists(tsw));
    // It stops at the first element that cannot be made, and libxml2's own
    // "out of memory" lines go into the outcome, not to the terminal.
    EXPECT_LT(seconds, 20.0);
    EXPECT_EQ(testing::ReadFile(errors), "");
}

}  // namespace
}  // namespace qifimport

#endif
