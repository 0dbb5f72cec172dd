// The calls quorin-host's glibc floor (src/platform/posix/glibc_floor_program.cpp) redirects to
// their oldest glibc versions, made through the redirection as the tool makes them: each must
// still mean what the current version means. The start of the program is among them.

#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

int constructorRuns = 0;
int preConstructorRuns = 0;
[[gnu::constructor]] void CountConstructorRun() { ++constructorRuns; }
void CountPreConstructorRun(int, char**, char**) { ++preConstructorRuns; }
[[gnu::used,
  gnu::section(".preinit_array")]] void (*const preConstructor)(int, char**,
                                                                char**) = &CountPreConstructorRun;
// Built by a dynamic initializer, which glibc 2.34 runs itself and older systems leave to the
// program.
const std::string constructedText = std::string("con") + "structed";

class ProgramFloor : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorin-floor-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        for (const std::string& file : made_) unlink(file.c_str());
        rmdir(folder_.c_str());
    }
    std::string Make(const std::string& name, const std::string& content) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        made_.push_back(path);
        return path;
    }
    std::string folder_;
    std::vector<std::string> made_;
};

// Each constructor runs exactly once: neither skipped, as older systems would leave a program
// whose start files hand over no constructors, nor run twice, by both glibc and the floor.
TEST(ProgramStart, RunsEveryConstructorOnce) {
    EXPECT_EQ(constructorRuns, 1);
    EXPECT_EQ(preConstructorRuns, 1);
    EXPECT_EQ(constructedText, "constructed");
}

// The old entry points are asked for the layout of struct stat the callers have: a wrong one
// fails with EINVAL or fills the fields in the wrong places.
TEST_F(ProgramFloor, StatFamilyFillsTheCallersLayout) {
    const std::string path = Make("receipt", std::string(1234, 'x'));
    struct stat byPath {};
    ASSERT_EQ(stat(path.c_str(), &byPath), 0) << errno;
    EXPECT_TRUE(S_ISREG(byPath.st_mode));
    EXPECT_EQ(byPath.st_size, 1234);
    EXPECT_EQ(byPath.st_nlink, 1u);

    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat byFd {};
    EXPECT_EQ(fstat(fd, &byFd), 0) << errno;
    close(fd);
    EXPECT_EQ(byFd.st_ino, byPath.st_ino);
    EXPECT_EQ(byFd.st_size, 1234);

    const int dir = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    struct stat inFolder {};
    EXPECT_EQ(fstatat(dir, "receipt", &inFolder, 0), 0) << errno;
    struct stat missing {};
    errno = 0;
    EXPECT_EQ(fstatat(dir, "no-such-receipt", &missing, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    close(dir);
    EXPECT_EQ(inFolder.st_ino, byPath.st_ino);
    EXPECT_EQ(inFolder.st_size, 1234);

    struct stat device {};
    ASSERT_EQ(stat("/dev/null", &device), 0) << errno;
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

TEST_F(ProgramFloor, GlobListsTheMatchingFiles) {
    Make("ttyUSB0", "");
    Make("ttyUSB1", "");
    Make("ttyACM0", "");
    glob_t found{};
    ASSERT_EQ(glob((folder_ + "/ttyUSB*").c_str(), 0, nullptr, &found), 0);
    std::vector<std::string> paths(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    EXPECT_EQ(paths, (std::vector<std::string>{folder_ + "/ttyUSB0", folder_ + "/ttyUSB1"}));
    glob_t none{};
    EXPECT_EQ(glob((folder_ + "/ttyS*").c_str(), 0, nullptr, &none), GLOB_NOMATCH);
    globfree(&none);
}

TEST(ProgramLoader, LoadsFindsAndExplainsAsBefore) {
    void* c = dlopen("libc.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(c, nullptr) << dlerror();
    void* found = dlsym(c, "getpid");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(reinterpret_cast<pid_t (*)()>(found)(), getpid());
    EXPECT_EQ(dlclose(c), 0);

    EXPECT_EQ(dlopen("/nonexistent/QuorinReceiptPrinter.so", RTLD_NOW), nullptr);
    const char* reason = dlerror();
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::string(reason).find("QuorinReceiptPrinter.so"), std::string::npos) << reason;
}

TEST(ProgramThreads, StartAndJoin) {
    int result = 0;
    std::thread worker([&result] { result = 42; });
    worker.join();
    EXPECT_EQ(result, 42);
}

}  // namespace
