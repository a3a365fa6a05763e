/*
 * Runs the node key loader on temporary folders: the first call makes the key file, a later one
 * reads the same key back, and a file that does not parse is refused with its content unchanged.
 */
#include "app/node_key_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "../support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using rilo::app::load_or_create_node_key;
using rilo::app::parse_node_key_file;
using rilo::node::testing::TempDir;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NodeKeyFile, MadeOnceWithMode0600ThenReadBack) {
  TempDir dir;
  const fs::path data = fs::path(dir.str()) / "not-yet" / "data";  // folders are created
  auto first = load_or_create_node_key(data);
  ASSERT_TRUE(first.ok()) << first.error().cause;
  EXPECT_EQ(first.value().size(), 64u);
  const fs::path file = data / "node-key";
  EXPECT_EQ(read_text(file), first.value() + "\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto second = load_or_create_node_key(data);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), first.value());
  // Nothing temporary is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);

  TempDir other;
  // A second folder gets a different key, so the key is neither a constant nor shared between
  // folders.
  EXPECT_NE(load_or_create_node_key(other.str()).value(), first.value());
}

TEST(NodeKeyFile, CorruptOrUnreadableFilesAreRefusedAndLeftAlone) {
  const std::string seed(64, 'a');
  // The flag says whether the text is valid. White space is accepted after the digits but not
  // before them; seed.substr(1) has 63 digits, seed + "a\n" has 65, and the "zz" text has the
  // right length but two characters that are not hex.
  const std::vector<std::pair<std::string, bool>> contents = {
      {seed + "\n", true},   {seed, true}, {"  " + seed, false},           {seed.substr(1), false},
      {seed + "a\n", false}, {"", false},  {seed.substr(2) + "zz", false}, {seed + "\n\n ", true},
  };
  for (const auto& [text, valid] : contents) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_node_key_file(text).ok(), valid);
    TempDir dir;
    std::ofstream(fs::path(dir.str()) / "node-key") << text;
    auto loaded = load_or_create_node_key(dir.str());
    EXPECT_EQ(loaded.ok(), valid);
    if (!valid) {
      EXPECT_EQ(loaded.error().message, "failed to read the node key");
      EXPECT_NE(loaded.error().cause.find("node-key: not 64 hex digits"), std::string::npos);
    }
    // Checked for valid and refused texts alike, since loading must not replace a key file that
    // exists.
    EXPECT_EQ(read_text(fs::path(dir.str()) / "node-key"), text);
  }
  TempDir dir;
  fs::create_directories(fs::path(dir.str()) / "node-key");  // a folder in its place
  auto loaded = load_or_create_node_key(dir.str());
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message, "failed to read the node key");
}

}  // namespace
