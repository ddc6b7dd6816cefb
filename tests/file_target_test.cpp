// Where a file's name leads, found as the kernel follows names: `..` is the parent of the
// folder actually reached (not the name's text with a part taken off), links are read where they
// lie, and a name that ends in a slash is a folder's.
#include "platform/machine/file_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "tests/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ScratchDirectory;

struct TargetCase {
  const char* name;
  // Builds the tree in the folder; gives the name to follow, relative to it.
  std::function<std::string(const fs::path& root)> make;
  // Where it must lead, relative to the folder: the folder holding the file and the file's name
  // (empty when it must lead nowhere); whether a file is there.
  const char* folder;
  const char* file;
  bool exists;
  // Otherwise, why not.
  const char* error;
};

void PrintTo(const TargetCase& c, std::ostream* out) {
  *out << c.name;
}

class FileTargets : public testing::TestWithParam<TargetCase> {};

fs::path folder_of(int fd) {
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd));
}

TEST_P(FileTargets, LeadWhereTheKernelWould) {
  const TargetCase& c = GetParam();
  const ScratchDirectory scratch{std::string{"target_"} + c.name};
  const fs::path root = fs::canonical(scratch.path());
  const std::string name = c.make(root);
  host::FileTarget target;
  std::string error;
  const bool found = target.find((root / name).string(), error);
  if (*c.file == '\0') {
    EXPECT_FALSE(found);
    EXPECT_EQ(error, c.error);
    return;
  }
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(folder_of(target.folder()), *c.folder == '\0' ? root : root / c.folder);
  EXPECT_EQ(target.name(), c.file);
  EXPECT_EQ(target.exists(), c.exists);
}

void make_file(const fs::path& path) {
  std::ofstream{path} << "a picture";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileTargets,
    testing::Values(TargetCase{"AFile",
                               [](const fs::path& root) {
                                 make_file(root / "shot.png");
                                 return std::string{"shot.png"};
                               },
                               "", "shot.png", true, ""},
                    // Through a link to a folder elsewhere, `..` is that folder's parent.
                    TargetCase{"UpFromALinkedFolder",
                               [](const fs::path& root) {
                                 fs::create_directories(root / "there" / "deep");
                                 fs::create_symlink(root / "there" / "deep", root / "linked");
                                 return std::string{"linked/../shot.png"};
                               },
                               "there", "shot.png", false, ""},
                    // Each link is read relative to its own folder.
                    TargetCase{"AChainOfRelativeLinks",
                               [](const fs::path& root) {
                                 fs::create_directories(root / "here");
                                 fs::create_directories(root / "middle" / "deep");
                                 make_file(root / "middle" / "deep" / "picture.png");
                                 fs::create_symlink("../middle/next", root / "here" / "shot.png");
                                 fs::create_symlink("deep/picture.png", root / "middle" / "next");
                                 return std::string{"here/shot.png"};
                               },
                               "middle/deep", "picture.png", true, ""},
                    TargetCase{"ALinkToNoFileYet",
                               [](const fs::path& root) {
                                 fs::create_directories(root / "pictures");
                                 fs::create_symlink(root / "pictures" / "new.png",
                                                    root / "shot.png");
                                 return std::string{"shot.png"};
                               },
                               "pictures", "new.png", false, ""},
                    TargetCase{"ALoopOfLinks",
                               [](const fs::path& root) {
                                 fs::create_symlink("b", root / "a");
                                 fs::create_symlink("a", root / "b");
                                 return std::string{"a"};
                               },
                               "", "", false, "Too many levels of symbolic links"},
                    TargetCase{"AFolderThatIsNotThere",
                               [](const fs::path&) { return std::string{"missing/shot.png"}; }, "",
                               "", false, "No such file or directory"},
                    TargetCase{"AFileNamedAsAFolder",
                               [](const fs::path& root) {
                                 make_file(root / "shot.png");
                                 return std::string{"shot.png/"};
                               },
                               "", "", false, "Not a directory"},
                    TargetCase{"AFolderNamedWithASlash",
                               [](const fs::path& root) {
                                 fs::create_directories(root / "pictures");
                                 return std::string{"pictures/"};
                               },
                               "", "", false, "Is a directory"},
                    TargetCase{"AFolderNamedByItsParent",
                               [](const fs::path& root) {
                                 fs::create_directories(root / "pictures");
                                 return std::string{"pictures/.."};
                               },
                               "", "", false, "Is a directory"},
                    TargetCase{"NoFileNamedAsAFolder",
                               [](const fs::path&) { return std::string{"new/"}; }, "", "", false,
                               "No such file or directory"}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string{info.param.name}; });

}  // namespace
