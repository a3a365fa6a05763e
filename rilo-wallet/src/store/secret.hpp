// Containers for secrets (seeds, channel secrets, derived keys, decrypted wallet contents):
// their memory is wiped when they go away, and they never print themselves.
//   Secret32    a fixed 32-byte secret.
//   SecretText  a string holding secret text (the passphrase, the decrypted wallet document).
//   wipe        overwrites memory in a way the compiler may not remove.
// Copies are deep and each copy wipes itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace rilo::wallet {

void wipe(void* data, std::size_t size);

struct Secret32 {
  std::array<std::uint8_t, 32> bytes{};

  Secret32() = default;
  explicit Secret32(const std::array<std::uint8_t, 32>& b) : bytes(b) {}
  Secret32(const Secret32&) = default;
  Secret32& operator=(const Secret32&) = default;
  ~Secret32() { wipe(bytes.data(), bytes.size()); }
  bool operator==(const Secret32&) const = default;
};

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  SecretText(const SecretText&) = default;
  SecretText& operator=(const SecretText& other) {
    if (this != &other) {
      clear();
      text_ = other.text_;
    }
    return *this;
  }
  ~SecretText() { clear(); }

  const std::string& str() const { return text_; }
  std::string& str() { return text_; }
  bool empty() const { return text_.empty(); }
  void clear() {
    wipe(text_.data(), text_.capacity());
    text_.clear();
  }

 private:
  std::string text_;
};

}  // namespace rilo::wallet
