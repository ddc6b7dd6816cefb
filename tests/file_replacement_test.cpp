// A whole file written under a name the user gave, for any bytes: written whole or not at all,
// and only over what the name held when it was found.
#include "platform/machine/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ScratchDirectory;

// The zero in the middle and the 255 at the end show up a writer that stops at a terminator or
// handles the data as text.
const std::vector<unsigned char> bytes{'G', 'I', 'F', '8', '9', 'a', 0, 1, 2, 255};

// Stream buffer iterators skip no whitespace and keep zero bytes, so the result compares byte for
// byte; a file that cannot be opened gives an empty string.
std::string contents(const fs::path& path) {
  std::ifstream file{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

TEST(FileReplacement, WritesTheBytesWholeUnderANewNameAndLeavesNothingElse) {
  const ScratchDirectory scratch{"replacement_new"};
  host::FileReplacement file;
  std::string error;
  ASSERT_TRUE(file.find(scratch.file("recording.gif"), error)) << error;
  ASSERT_TRUE(file.write(bytes, error)) << error;
  EXPECT_EQ(contents(scratch.path() / "recording.gif"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(scratch.names(), std::set<std::string>{"recording.gif"});
  // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the file must have mode 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(scratch.path() / "recording.gif").permissions(),
            static_cast<fs::perms>(0666 & ~mask));
}

// What happens to the name between finding it and writing: whatever it is, the file is not
// written over it, and no temporary file is left.
struct MeanwhileCase {
  // Also part of the scratch folder's name and of the test's name, so it must be unique and hold
  // only letters, digits or underscores.
  const char* name;
  bool existed;
  std::function<void(const fs::path& name)> meanwhile;
  const char* kept;  // what the name holds afterwards; nullptr: nothing
};

void PrintTo(const MeanwhileCase& c, std::ostream* out) {
  *out << c.name;
}

class NameChangedMeanwhile : public testing::TestWithParam<MeanwhileCase> {};

TEST_P(NameChangedMeanwhile, IsNotWrittenOver) {
  const MeanwhileCase& c = GetParam();
  const ScratchDirectory scratch{std::string{"replacement_"} + c.name};
  const fs::path name = scratch.path() / "shot.png";
  if (c.existed) {
    // The unnamed stream is destroyed at the end of the statement, so the text is on file before
    // find looks at the name.
    std::ofstream{name} << "the first file";
  }
  host::FileReplacement file;
  std::string error;
  ASSERT_TRUE(file.find(name.string(), error)) << error;
  // Must run after find and before write: the change has to be one that find could not have seen.
  c.meanwhile(name);
  EXPECT_FALSE(file.write(bytes, error));
  EXPECT_EQ(error, "the name was given to another file while the picture was written");
  if (c.kept == nullptr) {
    // A removed file must not be made again by the write, so the folder ends up empty.
    EXPECT_TRUE(scratch.names().empty());
  } else {
    EXPECT_EQ(scratch.names(), std::set<std::string>{"shot.png"});
    EXPECT_EQ(contents(name), c.kept);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameChangedMeanwhile,
    testing::Values(MeanwhileCase{"AFileMadeWhereNoneWas", false,
                                  [](const fs::path& name) {
                                    std::ofstream{name} << "another file";
                                  },
                                  "another file"},
                    MeanwhileCase{"TheFileReplacedByAnother", true,
                                  [](const fs::path& name) {
                                    // The second file is made while the first still exists, so the
                                    // two cannot share an inode number; rename then swaps it in
                                    // under the name. Rewriting the first file in place would
                                    // leave it the same file.
                                    const fs::path other = name.string() + ".other";
                                    std::ofstream{other} << "another file";
                                    fs::rename(other, name);
                                  },
                                  "another file"},
                    MeanwhileCase{"TheFileRemoved", true,
                                  [](const fs::path& name) { fs::remove(name); }, nullptr}),
    [](const testing::TestParamInfo<MeanwhileCase>& info) { return info.param.name; });

}  // namespace
