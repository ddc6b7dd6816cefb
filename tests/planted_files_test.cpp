// Files that someone else could have put in the program's way: a window module planted where the
// program looks for its own, a module that is not a whole library, a link planted in a shared
// sticky folder for the screenshot to follow, files the user may not write. Each refusal is
// seen by the user it protects: the tests run as root here, and root may write anything, so the
// user (or the attacker) is nobody, started through setpriv. Without root the cases that need a
// second user are skipped, and say so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/png_reader.h"
#include "tests/program_runner.h"

namespace {

namespace fs = std::filesystem;

using testing_support::Program;
using testing_support::ProgramResult;

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
constexpr const char* setpriv = "/usr/bin/setpriv";

const std::string both_prompts = "Circle ratio (>=1: \r\nPen position (>1): ";

bool two_users_at_hand() {
  return ::geteuid() == 0 && ::access(setpriv, X_OK) == 0;
}

#define NEEDS_TWO_USERS()                                                         \
  if (!two_users_at_hand()) {                                                     \
    GTEST_SKIP() << "needs root and " << setpriv                                  \
                 << " to run the program and another user (nobody) side by side"; \
  }

// Runs a shell script as nobody, as an attacker on the same machine would run it.
void as_nobody(const std::string& script) {
  const std::string command = std::string{setpriv} +
                              " --reuid=65534 --regid=65534 --clear-groups -- /bin/sh -ec '" +
                              script + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << script;
}

void make_file(const fs::path& path, const std::string& bytes, mode_t mode) {
  std::ofstream{path, std::ios::binary} << bytes;
  ::chmod(path.c_str(), mode);
}

std::string contents(const fs::path& path) {
  std::ifstream file{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{file}, {}};
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct stat status_of(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

// A folder of the test's own, with the mode asked for (umask aside), removed with what it holds.
class Folder {
 public:
  Folder(const fs::path& parent, const std::string& name, mode_t mode)
      : path_(parent / ("hypotrochoid_" + std::to_string(::getpid()) + "_" + name)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    ::chmod(path_.c_str(), mode);
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A folder under /tmp (or wherever the tests keep their files) that other users may reach.
fs::path temporary_root() {
  return fs::path(testing::TempDir());
}

bool is_plot_picture(const fs::path& path) {
  const testing_support::Picture picture = testing_support::read_png(path.string());
  return picture.width == 640 && picture.height == 480 && picture.at(319, 0) == 0xAA0000;
}

std::string line_refusing(const fs::path& screenshot, const std::string& why) {
  return "hypotrochoid: cannot write screenshot " + screenshot.string() + ": " + why + "\n";
}

ProgramResult plot(Program program) {
  return program.run_with_file("3\n2\n");
}

Program plotting_to(const fs::path& screenshot) {
  return Program{{"HYPOTROCHOID_SCREENSHOT=" + screenshot.string(), "HYPOTROCHOID_KEY_AFTER=10"}};
}

// The program as nobody may start it: the built one, or where the build's folders are closed
// to others, a copy in a folder of the test's own.
class ProgramForNobody {
 public:
  ProgramForNobody() {
    const std::string check = std::string{setpriv} +
                              " --reuid=65534 --regid=65534 --clear-groups -- /bin/sh -c "
                              "'test -x \"$0\"' " HYPOTROCHOID_BINARY;
    if (std::system(check.c_str()) == 0) {
      path_ = HYPOTROCHOID_BINARY;
      return;
    }
    copy_.emplace(temporary_root(), "program", 0755);
    path_ = *copy_ / "hypotrochoid";
    fs::copy_file(HYPOTROCHOID_PROGRAM_FILE, path_);
    ::chmod(path_.c_str(), 0755);
  }
  Program as_nobody(Program program) const {
    return program.as_user(nobody, nogroup).with_executable(path_.string());
  }

 private:
  std::optional<Folder> copy_;
  fs::path path_;
};

// ---- The screenshot's links, planted by one user and followed by another ----

struct LinkCase {
  const char* name;
  uid_t folder_owner;
  mode_t folder_mode;
  uid_t link_owner;
  bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

class LinksInOthersFolders : public testing::TestWithParam<LinkCase> {};

// The kernel's rule for a link in a folder that everyone may write and that is sticky (as /tmp
// is): only its owner and the folder's owner follow it. The program keeps that rule whatever
// fs.protected_symlinks says, so another user's link never makes it replace a file of its own.
TEST_P(LinksInOthersFolders, AreFollowedOnlyWhereTheKernelWouldProtectNoOne) {
  NEEDS_TWO_USERS();
  const LinkCase& c = GetParam();
  const Folder shared{temporary_root(), std::string{"shared_"} + c.name, c.folder_mode};
  ASSERT_EQ(::chown(shared.path().c_str(), c.folder_owner, c.folder_owner), 0);
  ASSERT_EQ(::chmod(shared.path().c_str(), c.folder_mode), 0);
  const Folder private_folder{temporary_root(), std::string{"private_"} + c.name, 0700};
  const fs::path precious = private_folder / "precious";
  make_file(precious, "what root keeps", 0644);
  const fs::path link = shared / "curve.png";
  if (c.link_owner == nobody) {
    as_nobody("ln -s " + precious.string() + " " + link.string());
  } else {
    fs::create_symlink(precious, link);
  }
  ASSERT_EQ(status_of(link).st_uid, c.link_owner);

  const ProgramResult result = plot(plotting_to(link));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  EXPECT_TRUE(fs::is_symlink(link)) << "the link itself was replaced";
  if (c.followed) {
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(is_plot_picture(precious));
  } else {
    EXPECT_EQ(result.error,
              line_refusing(link, "a link another user made in a shared folder, not followed"));
    EXPECT_TRUE(contents(precious) == "what root keeps")
        << "the planted link's target was replaced";
  }
  EXPECT_EQ(status_of(precious).st_uid, 0U);
  EXPECT_EQ(names_in(private_folder.path()), std::set<std::string>{"precious"});
  EXPECT_EQ(names_in(shared.path()), std::set<std::string>{"curve.png"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinksInOthersFolders,
    testing::Values(LinkCase{"PlantedInASharedStickyFolder", 0, 01777, nobody, false},
                    LinkCase{"OwnLinkInASharedStickyFolder", 0, 01777, 0, true},
                    LinkCase{"TheFolderOwnersLink", nobody, 01777, nobody, true},
                    LinkCase{"InAFolderThatIsNotSticky", 0, 0777, nobody, true},
                    LinkCase{"InAStickyFolderOnlyItsOwnerMayWrite", nobody, 01755, nobody, true}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string{info.param.name}; });

// ---- Files the user may or may not write, seen as that user ----

struct PermissionCase {
  const char* name;
  // Fills the folder that the user owns and a folder of root's (0755) beside it; gives the
  // screenshot's name.
  std::function<fs::path(const fs::path& users, const fs::path& roots)> make;
  bool replaced;
  const char* why;
  // Whether it needs a second user; the others run as the tests' own user where that is not root.
  bool two_users = true;
};

void PrintTo(const PermissionCase& c, std::ostream* out) {
  *out << c.name;
}

class ScreenshotsAsAUser : public testing::TestWithParam<PermissionCase> {};

// The user is nobody (or, where the tests do not run as root, their own user): the picture
// replaces only a file that user may write, and nothing else.
TEST_P(ScreenshotsAsAUser, ReplaceOnlyWhatTheUserMayWrite) {
  const PermissionCase& c = GetParam();
  const bool as_root = ::geteuid() == 0;
  if (c.two_users || as_root) {
    NEEDS_TWO_USERS();
  }
  const Folder scratch{temporary_root(), std::string{"as_user_"} + c.name, 0755};
  const fs::path users = scratch / "users";
  const fs::path roots = scratch / "roots";
  fs::create_directory(users);
  fs::create_directory(roots);
  ::chmod(roots.c_str(), 0755);
  if (as_root) {
    ASSERT_EQ(::chown(users.c_str(), nobody, nogroup), 0);
  }
  const fs::path screenshot = c.make(users, roots);
  const bool existed = fs::exists(screenshot);
  const fs::path target = existed ? fs::canonical(screenshot) : fs::path{};
  struct stat before {};
  std::string old_bytes;
  if (existed) {
    before = status_of(target);
    old_bytes = contents(target);
  }
  const std::set<std::string> users_names = names_in(users);
  const std::set<std::string> roots_names = names_in(roots);

  const ProgramResult result = as_root ? plot(ProgramForNobody{}.as_nobody(plotting_to(screenshot)))
                                       : plot(plotting_to(screenshot));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  if (c.replaced) {
    EXPECT_EQ(result.error, "");
    ASSERT_TRUE(existed);
    EXPECT_TRUE(is_plot_picture(target));
    const struct stat after = status_of(target);
    EXPECT_EQ(after.st_mode, before.st_mode) << "the permissions were kept";
    EXPECT_EQ(after.st_uid, before.st_uid) << "the owner was kept";
  } else {
    EXPECT_EQ(result.error, line_refusing(screenshot, c.why));
    if (existed) {
      EXPECT_TRUE(contents(target) == old_bytes) << "a file the user may not write was replaced";
      EXPECT_EQ(status_of(target).st_uid, before.st_uid);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(screenshot)));
    }
  }
  EXPECT_EQ(names_in(users), users_names) << "a temporary file was left, or a file made";
  EXPECT_EQ(names_in(roots), roots_names) << "a temporary file was left, or a file made";
}

// The user's own, when that user is nobody.
fs::path owned_by_nobody(const fs::path& path) {
  if (::geteuid() == 0) {
    EXPECT_EQ(::lchown(path.c_str(), nobody, nogroup), 0);
  }
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScreenshotsAsAUser,
    testing::Values(
        PermissionCase{"TheUsersOwnFile",
                       [](const fs::path& users, const fs::path&) {
                         make_file(users / "shot.png", "an older picture", 0640);
                         return owned_by_nobody(users / "shot.png");
                       },
                       true, "", false},
        PermissionCase{"TheUsersOwnReadOnlyFile",
                       [](const fs::path& users, const fs::path&) {
                         make_file(users / "shot.png", "an older picture", 0444);
                         return owned_by_nobody(users / "shot.png");
                       },
                       false, "Permission denied", false},
        // The folder is the user's, so a rename would go through: only the check stops it.
        PermissionCase{"RootsFileInTheUsersFolder",
                       [](const fs::path& users, const fs::path&) {
                         make_file(users / "shot.png", "root's picture", 0644);
                         return users / "shot.png";
                       },
                       false, "Permission denied"},
        PermissionCase{"ALinkOfTheUsersToRootsFile",
                       [](const fs::path& users, const fs::path& roots) {
                         make_file(roots / "picture.png", "root's picture", 0644);
                         fs::create_symlink(roots / "picture.png", users / "shot.png");
                         return owned_by_nobody(users / "shot.png");
                       },
                       false, "Permission denied"},
        // Anyone may write the file, but in a sticky folder only its owner may replace it.
        PermissionCase{"RootsOpenFileInASharedStickyFolder",
                       [](const fs::path&, const fs::path& roots) {
                         fs::create_directory(roots / "shared");
                         ::chmod((roots / "shared").c_str(), 01777);
                         make_file(roots / "shared" / "shot.png", "root's picture", 0666);
                         return roots / "shared" / "shot.png";
                       },
                       false, "Operation not permitted"},
        PermissionCase{"ANewFileInRootsFolder",
                       [](const fs::path&, const fs::path& roots) { return roots / "shot.png"; },
                       false, "Permission denied"},
        PermissionCase{"AFileInAFolderTheUserMayNotSearch",
                       [](const fs::path&, const fs::path& roots) {
                         fs::create_directory(roots / "closed");
                         ::chmod((roots / "closed").c_str(), 0700);
                         make_file(roots / "closed" / "shot.png", "root's picture", 0666);
                         return roots / "closed" / "shot.png";
                       },
                       false, "Permission denied"}),
    [](const testing::TestParamInfo<PermissionCase>& info) {
      return std::string{info.param.name};
    });

#ifdef HYPOTROCHOID_WINDOW_MODULE

// ---- The window module: loaded only from what root or the user installed ----

// A display that no one serves: a module that loads says it cannot reach it.
constexpr const char* unserved_display = "DISPLAY=:8919";

// The program installed under `prefix` (bin/hypotrochoid), its module to be placed in
// lib/hypotrochoid as the installed layout has it.
fs::path install_program(const fs::path& prefix) {
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "lib" / "hypotrochoid");
  const fs::path program = prefix / "bin" / "hypotrochoid";
  fs::copy_file(HYPOTROCHOID_PROGRAM_FILE, program);
  ::chmod(program.c_str(), 0755);
  return program;
}

ProgramResult run_installed(const fs::path& program, const std::string& display,
                            std::vector<std::string> settings = {}) {
  settings.push_back(unserved_display);
  settings.push_back("HYPOTROCHOID_DISPLAY=" + display);
  settings.push_back("HYPOTROCHOID_KEY_AFTER=3");
  return Program{settings}
      .with_executable(program.string())
      .with_time_limit(std::chrono::seconds{10})
      .run_with_file("3\n2\n");
}

// Another user makes /tmp/lib/hypotrochoid/hypotrochoid-window.so, which a copy of the program in
// a private folder /tmp/x would load: that user's code would run as whoever started the
// program. A folder of the test's own stands for /tmp, as open and as sticky.
TEST(PlantedModule, AnotherUsersModuleBesideAPrivateCopyIsNotLoaded) {
  NEEDS_TWO_USERS();
  const Folder shared{temporary_root(), "shared_tmp", 01777};
  ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
  fs::create_directory(shared / "x");
  ::chmod((shared / "x").c_str(), 0700);
  const fs::path program = shared / "x" / "hypotrochoid";
  fs::copy_file(HYPOTROCHOID_PROGRAM_FILE, program);
  // The other user copies it from a place that user can read, whoever may reach the build.
  const fs::path handed = shared / "planted.so";
  fs::copy_file(PLANTED_MODULE, handed);
  ::chmod(handed.c_str(), 0644);
  const fs::path planted = shared / "lib" / "hypotrochoid" / "hypotrochoid-window.so";
  as_nobody("mkdir -p " + planted.parent_path().string() + "; cp " + handed.string() + " " +
            planted.string());
  const fs::path mark = shared / "x" / "planted-code-ran";

  const ProgramResult result =
      run_installed(program, "window", {"PLANTED_CODE_RAN=" + mark.string()});
  EXPECT_FALSE(fs::exists(mark)) << "the planted module ran as root: " << contents(mark);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "Mode not supported\r\n");
  // The shared folder is sticky, so what refuses the module is who made the folder in it.
  const std::string said = "hypotrochoid: no window: " + planted.string() + ": the folder " +
                           (shared / "lib").string() +
                           " is owned by user 65534, neither root nor the user running the "
                           "program\n";
  EXPECT_EQ(result.error, said);
  EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
}

// `root` when a module may be loaded from a folder in it: it and every folder above it are
// root's or the user's, and only their owners may write them (or, sticky as /tmp, no one else
// may rename in them). Empty when they are not so.
fs::path trusted(const fs::path& root) {
  for (fs::path at = root;; at = at.parent_path()) {
    struct stat status {};
    if (::stat(at.c_str(), &status) != 0 || (status.st_uid != 0 && status.st_uid != ::geteuid()) ||
        ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0)) {
      return {};
    }
    if (at == at.parent_path()) {
      return root;
    }
  }
}

// A folder of the test's own where a module may be loaded from: under the build tree.
fs::path trusted_root() {
  return trusted(HYPOTROCHOID_TRUSTED_SCRATCH);
}

#define NEEDS_TRUSTED_ROOT(root)                                                          \
  if ((root).empty()) {                                                                   \
    GTEST_SKIP() << "the build tree " << HYPOTROCHOID_TRUSTED_SCRATCH                     \
                 << " lies in a folder others may write, where no module is ever loaded"; \
  }

bool nobody_may_enter(const fs::path& folder) {
  const std::string check = std::string{setpriv} +
                            " --reuid=65534 --regid=65534 --clear-groups -- /bin/sh -c "
                            "'test -x \"$0\"' " +
                            folder.string();
  return std::system(check.c_str()) == 0;
}

// Where nobody's own module may be loaded by nobody: the build tree, where nobody may reach it,
// else the shared temporary folder (a clone in a private folder, as /root is, shuts nobody
// out of the build). Empty when neither will do.
fs::path root_nobody_reaches() {
  for (const fs::path& root : {fs::path{HYPOTROCHOID_TRUSTED_SCRATCH}, temporary_root()}) {
    if (!trusted(root).empty() && nobody_may_enter(root)) {
      return root;
    }
  }
  return {};
}

std::string module_bytes() {
  return contents(HYPOTROCHOID_WINDOW_MODULE);
}

struct ModuleCase {
  const char* name;
  // Puts something at the module's path (the folder holding it is the program's prefix's
  // lib/hypotrochoid); gives the words that follow the path in the line that refuses it (their
  // start, where a size follows that only the loader's reading would tell).
  std::function<std::string(const fs::path& module)> make;
  bool needs_root;
};

void PrintTo(const ModuleCase& c, std::ostream* out) {
  *out << c.name;
}

class RefusedModules : public testing::TestWithParam<ModuleCase> {};

// Asked for a window: one line that names the file and says why, and no mode. Never a crash (a
// truncated file was a SIGBUS) nor a wait (a FIFO was opened and read).
TEST_P(RefusedModules, GiveOneLineAndNoWindow) {
  const ModuleCase& c = GetParam();
  if (c.needs_root) {
    NEEDS_TWO_USERS();
  }
  const fs::path root = trusted_root();
  NEEDS_TRUSTED_ROOT(root);
  const Folder prefix{root, std::string{"module_"} + c.name, 0755};
  const fs::path program = install_program(prefix.path());
  const fs::path module = prefix / "lib/hypotrochoid/hypotrochoid-window.so";
  const std::string why = c.make(module);
  const ProgramResult result = run_installed(program, "window");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "Mode not supported\r\n");
  const std::string said = "hypotrochoid: no window: " + module.string() + ": " + why;
  EXPECT_EQ(result.error.rfind(said, 0), 0U) << result.error;
  EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
  EXPECT_EQ(result.error.back(), '\n');
}

// Left to choose, the program says the same line, for a module that is there but refused is a
// broken installation the user must hear of, and moves on to the next display.
TEST_P(RefusedModules, AreSaidWhileTheAutomaticChoiceMovesOn) {
  const ModuleCase& c = GetParam();
  if (c.needs_root) {
    NEEDS_TWO_USERS();
  }
  const fs::path root = trusted_root();
  NEEDS_TRUSTED_ROOT(root);
  const Folder prefix{root, std::string{"automatic_"} + c.name, 0755};
  const fs::path program = install_program(prefix.path());
  const fs::path module = prefix / "lib/hypotrochoid/hypotrochoid-window.so";
  const std::string why = c.make(module);
  const ProgramResult result = run_installed(program, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  const std::string said = "hypotrochoid: no window: " + module.string() + ": " + why;
  EXPECT_EQ(result.error.rfind(said, 0), 0U) << result.error;
  EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
}

std::string truncated_to(const fs::path& module, std::size_t size) {
  make_file(module, module_bytes().substr(0, size), 0755);
  return "";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedModules,
    testing::Values(
        // As a download that stopped after 16 KiB: within the segments of every build type
        // (the debugging sections of a RelWithDebInfo build come after them).
        ModuleCase{"CutShort",
                   [](const fs::path& module) {
                     truncated_to(module, 16384);
                     return std::string{"not a whole library (16384 bytes of the "};
                   },
                   false},
        ModuleCase{"CutInItsHeaders",
                   [](const fs::path& module) {
                     truncated_to(module, 100);
                     return std::string{
                         "not a whole library (100 bytes, its program headers lie beyond)"};
                   },
                   false},
        ModuleCase{"Empty",
                   [](const fs::path& module) {
                     truncated_to(module, 0);
                     return std::string{"not a whole library (0 bytes, shorter than its header)"};
                   },
                   false},
        ModuleCase{"Text",
                   [](const fs::path& module) {
                     make_file(module, std::string(200, 'x'), 0755);
                     return std::string{"not a library (no ELF header)"};
                   },
                   false},
        ModuleCase{"Fifo",
                   [](const fs::path& module) {
                     ::mkfifo(module.c_str(), 0644);
                     return std::string{"a FIFO, not a library"};
                   },
                   false},
        ModuleCase{"Directory",
                   [](const fs::path& module) {
                     fs::create_directory(module);
                     ::chmod(module.c_str(), 0755);
                     return std::string{"a directory, not a library"};
                   },
                   false},
        ModuleCase{"WritableByItsGroup",
                   [](const fs::path& module) {
                     make_file(module, module_bytes(), 0775);
                     return std::string{
                         "the file may be written by others than its owner (mode "
                         "0775)"};
                   },
                   false},
        ModuleCase{"InAFolderOthersMayWrite",
                   [](const fs::path& module) {
                     make_file(module, module_bytes(), 0755);
                     ::chmod(module.parent_path().c_str(), 0777);
                     return "the folder " + module.parent_path().string() +
                            " may be written by others than its owner (mode 0777)";
                   },
                   false},
        // A link in the program's own folders leads into one others may write.
        ModuleCase{"ALinkIntoAFolderOthersMayWrite",
                   [](const fs::path& module) {
                     const fs::path open = module.parent_path().parent_path() / "open";
                     fs::create_directory(open);
                     ::chmod(open.c_str(), 0777);
                     make_file(open / "hypotrochoid-window.so", module_bytes(), 0755);
                     fs::create_symlink("../open/hypotrochoid-window.so", module);
                     return "the folder " + open.string() +
                            " may be written by others than its owner (mode 0777)";
                   },
                   false},
        ModuleCase{"OwnedByAnotherUser",
                   [](const fs::path& module) {
                     make_file(module, module_bytes(), 0755);
                     EXPECT_EQ(::chown(module.c_str(), nobody, nogroup), 0);
                     return std::string{
                         "the file is owned by user 65534, neither root nor the "
                         "user running the program"};
                   },
                   true},
        ModuleCase{"InAFolderOfAnotherUser",
                   [](const fs::path& module) {
                     make_file(module, module_bytes(), 0755);
                     EXPECT_EQ(::chown(module.parent_path().c_str(), nobody, nogroup), 0);
                     return "the folder " + module.parent_path().string() +
                            " is owned by user 65534, neither root nor the user running the "
                            "program";
                   },
                   true}),
    [](const testing::TestParamInfo<ModuleCase>& info) { return std::string{info.param.name}; });

struct LoadedCase {
  const char* name;
  // Puts the module in place, for the test's own user or for nobody.
  std::function<void(const fs::path& prefix, const fs::path& module)> make;
  bool as_nobody;  // who runs the program
};

void PrintTo(const LoadedCase& c, std::ostream* out) {
  *out << c.name;
}

class LoadedModules : public testing::TestWithParam<LoadedCase> {};

// A whole module in folders only its owners may write is loaded: what stops the window then is
// the display no one serves, in the module's own words, not the file.
TEST_P(LoadedModules, AreTheInstalledOnes) {
  const LoadedCase& c = GetParam();
  fs::path root = trusted_root();
  if (c.as_nobody) {
    NEEDS_TWO_USERS();
    root = root_nobody_reaches();
    if (root.empty()) {
      GTEST_SKIP() << "neither the build tree " << HYPOTROCHOID_TRUSTED_SCRATCH
                   << " nor " << temporary_root() << " is reached by nobody"
                   << " through folders that only their owners may write";
    }
  }
  NEEDS_TRUSTED_ROOT(root);
  const Folder prefix{root, std::string{"loaded_"} + c.name, 0755};
  const fs::path program = install_program(prefix.path());
  const fs::path module = prefix / "lib/hypotrochoid/hypotrochoid-window.so";
  c.make(prefix.path(), module);
  Program run{{unserved_display, "HYPOTROCHOID_DISPLAY=window", "HYPOTROCHOID_KEY_AFTER=3"}};
  run.with_executable(program.string()).with_time_limit(std::chrono::seconds{10});
  if (c.as_nobody) {
    run.as_user(nobody, nogroup);
  }
  const ProgramResult result = run.run_with_file("3\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "Mode not supported\r\n");
  EXPECT_EQ(result.error.rfind("hypotrochoid: no window: ", 0), 0U) << result.error;
  EXPECT_EQ(result.error.find(prefix.path().string()), std::string::npos)
      << "the module was refused: " << result.error;
  EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadedModules,
    testing::Values(LoadedCase{"AsInstalled",
                               [](const fs::path&, const fs::path& module) {
                                 make_file(module, module_bytes(), 0755);
                               },
                               false},
                    // Followed from a folder of the program's own, `..` included.
                    LoadedCase{"ThroughALinkInTheProgramsFolders",
                               [](const fs::path& prefix, const fs::path& module) {
                                 fs::create_directory(prefix / "modules");
                                 make_file(prefix / "modules" / "window.so", module_bytes(), 0755);
                                 fs::create_symlink("../../modules/window.so", module);
                               },
                               false},
                    // The user's own module, in the user's own folders, run by that user.
                    LoadedCase{"OwnedByTheUserRunningIt",
                               [](const fs::path& prefix, const fs::path& module) {
                                 make_file(module, module_bytes(), 0755);
                                 for (const fs::path& path :
                                      {prefix, prefix / "bin", prefix / "bin" / "hypotrochoid",
                                       prefix / "lib", prefix / "lib" / "hypotrochoid", module}) {
                                   EXPECT_EQ(::chown(path.c_str(), nobody, nogroup), 0);
                                 }
                               },
                               true}),
    [](const testing::TestParamInfo<LoadedCase>& info) { return std::string{info.param.name}; });

#endif  // HYPOTROCHOID_WINDOW_MODULE

}  // namespace
