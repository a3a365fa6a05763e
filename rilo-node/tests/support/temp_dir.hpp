// A fresh temporary directory for a test, removed afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace rilo::node::testing {

class TempDir {
 public:
  TempDir() {
    // The counter keeps directories apart within one process and the process id keeps parallel
    // test processes apart.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("rilo-node-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A reused process id could meet a directory left by an earlier run, so clear it first.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string str() const { return path_.string(); }
  std::string sub(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace rilo::node::testing
