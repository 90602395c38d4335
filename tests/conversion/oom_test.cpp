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

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "conversion/qif_file.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The address space the process has mapped now, in bytes.
rlim_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            rlim_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

enum ChildResult { kFailedCleanly = 10, kSucceeded = 11, kLeftAFile = 12 };

TEST(OutOfMemory, ConversionFailsCleanly) {
    if (kSanitized) {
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
    const rlim_t limit = MappedBytes() + 192U * 1024U * 1024U;

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        CQIFFile reader;
        const bool ok = reader.OpenFile(dir / "big.qif") && reader.ConvertQIFtoTSW(tsw, {});
        _exit(ok ? kSucceeded : std::filesystem::exists(tsw) ? kLeftAFile : kFailedCleanly);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kFailedCleanly);
    EXPECT_FALSE(std::filesystem::exists(tsw));
}

}  // namespace
}  // namespace qifimport

#endif
