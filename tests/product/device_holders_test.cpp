#include "device_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorin::hostcli {
namespace {

namespace fs = std::filesystem;

std::string Describe(const std::vector<PortHolder>& holders) {
    std::string text;
    for (const PortHolder& holder : holders) {
        if (!text.empty()) text += ", ";
        text += holder.program + " " + std::to_string(holder.pid);
    }
    return text;
}

// A folder laid out as /proc is: a folder per process with its name in "comm" and a link per
// descriptor in "fd", pointing where the system's own links point. The devices are /dev/null and
// /dev/zero, which every Linux has.
class FakeProcessTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "proc-tree-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    void Process(const std::string& pid, const std::string& comm,
                 const std::vector<std::string>& descriptors) {
        fs::create_directories(root_ / pid / "fd");
        std::ofstream(root_ / pid / "comm") << comm;
        for (size_t n = 0; n < descriptors.size(); ++n) {
            fs::create_symlink(descriptors[n], root_ / pid / "fd" / std::to_string(n));
        }
    }

    std::string Holders(const std::string& port, int64_t ownPid = 1) {
        return Describe(FindDeviceHolders(root_.string(), port, ownPid));
    }

    fs::path root_;
};

TEST_F(FakeProcessTree, FindsEveryProcessWithTheDeviceOpenInTheOrderOfTheirPids) {
    Process("903", "brltty\n", {"/dev/null", "/dev/null", "socket:[8812]"});
    Process("812", "ModemManager\n",
            {"/dev/zero", "pipe:[77]", "/dev/null", "anon_inode:[eventfd]"});
    Process("77", "bash\n", {"/dev/zero", "/dev/pts/0"});
    Process("1204", "till\n", {(root_ / "receipt.log").string()});
    EXPECT_EQ(Holders("/dev/null"), "ModemManager 812, brltty 903");
    EXPECT_EQ(Holders("/dev/zero"), "bash 77, ModemManager 812");
}

TEST_F(FakeProcessTree, MatchesTheDeviceBehindALinkNotItsName) {
    Process("812", "ModemManager\n", {"/dev/null"});
    const fs::path byId = root_ / "by-id" / "usb-1a86_USB_Serial-if00-port0";
    fs::create_directories(byId.parent_path());
    fs::create_symlink("/dev/null", byId);
    fs::create_symlink(byId, root_ / "by-path");
    EXPECT_EQ(Holders(byId.string()), "ModemManager 812");
    EXPECT_EQ(Holders((root_ / "by-path").string()), "ModemManager 812");
}

TEST_F(FakeProcessTree, PassesOverItselfAndWhatItCannotRead) {
    Process("812", "ModemManager\n", {"/dev/null"});
    // This program, which may hold other ports.
    Process("4242", "quorin-host\n", {"/dev/null"});
    // Another user's process: its descriptors cannot be listed.
    fs::create_directories(root_ / "555");
    std::ofstream(root_ / "555" / "comm") << "cupsd\n";
    std::ofstream(root_ / "555" / "fd") << "";
    // A process that ended while the search ran: its descriptors were seen, its name is gone.
    Process("556", "gone\n", {"/dev/null"});
    fs::remove(root_ / "556" / "comm");
    // Not processes: the system's own entries, and links to this process and its thread.
    Process("self", "quorin-host\n", {"/dev/null"});
    Process("thread-self", "quorin-host\n", {"/dev/null"});
    Process("sys", "x\n", {"/dev/null"});
    Process("0", "x\n", {"/dev/null"});
    Process("12a", "x\n", {"/dev/null"});
    EXPECT_EQ(Holders("/dev/null", 4242), "ModemManager 812");
}

TEST_F(FakeProcessTree, FindsNobodyWhereNoneHoldsTheDeviceOrThePortIsNoDevice) {
    Process("77", "bash\n", {"/dev/zero", (root_ / "notes.txt").string()});
    std::ofstream(root_ / "notes.txt") << "x";
    EXPECT_EQ(Holders("/dev/null"), "");
    // A regular file is no port, even one a process has open.
    EXPECT_EQ(Holders((root_ / "notes.txt").string()), "");
    EXPECT_EQ(Holders((root_ / "absent").string()), "");
    EXPECT_EQ(Describe(FindDeviceHolders((root_ / "no-proc").string(), "/dev/zero", 1)), "");
}

TEST(DeviceHolders, FindsThisMachinesHolderOfATerminalThroughTheRealProcessTree) {
    // A child holds a pseudo-terminal, as a program on the port would.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int held = open(slave.c_str(), O_RDWR | O_NOCTTY);
        prctl(PR_SET_NAME, "port-holder");
        (void)!write(ready[1], held >= 0 ? "y" : "n", 1);
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    // This process is searched too: it holds the master, which is another device.
    const std::vector<PortHolder> holders = FindDeviceHolders("/proc", slave, 0);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    close(master);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(Describe(holders), "port-holder " + std::to_string(child));
}

}  // namespace
}  // namespace quorin::hostcli
