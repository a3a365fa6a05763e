// The wallet file on disk: encryption round trip, wrong passphrase, mode 0600, no readable
// seed, atomic replacement and refusal to overwrite.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rilo/crypto/keys.hpp"
#include "rilo/wire/hex.hpp"
#include "store/atomic_file.hpp"
#include "store/wallet.hpp"

namespace rilo::wallet {
namespace {

namespace fs = std::filesystem;

// The cheapest libsodium cost keeps the tests fast; the format stores whatever cost was used.
KdfParams fast_kdf() {
  // Only the two cost fields change; the rest stays as kdf_params_interactive() sets it. memlimit
  // counts bytes, so 8192 is 8 KiB.
  KdfParams p = kdf_params_interactive();
  p.opslimit = 1;
  p.memlimit = 8192;
  return p;
}

// Byte i is first + 7 * i modulo 256, so test_seed(1) starts 1, 8, 15 and different arguments
// differ in every byte.
Secret32 test_seed(std::uint8_t first) {
  Secret32 s;
  for (std::size_t i = 0; i < s.bytes.size(); ++i)
    s.bytes[i] = static_cast<std::uint8_t>(first + i * 7);
  return s;
}

// Binary mode keeps the bytes as stored, which the before and after comparisons rely on. A file
// that cannot be opened reads as an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test gets its own new folder, which lets the tests count directory entries to find leftover
// files. path_ names a file that does not exist until the test creates it.
class WalletFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/rilo-wallet-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "wallet.json").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string path_;
  SecretText pass_{std::string("correct horse battery staple")};
};

TEST_F(WalletFileTest, RoundTripKeepsSeedChannelsAndAddress) {
  const Secret32 seed = test_seed(1);
  auto address = create_wallet(path_, pass_, seed, fast_kdf());
  ASSERT_TRUE(address.ok()) << address.error();
  auto expected = crypto::generate_keypair_from_seed(seed.bytes);
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(*address, expected->address);
  // Needs no passphrase: the address is stored in clear beside the encrypted secrets.
  EXPECT_EQ(*read_wallet_address(path_), expected->address);

  auto wallet = UnlockedWallet::open(path_, pass_);
  ASSERT_TRUE(wallet.ok()) << wallet.error();
  EXPECT_EQ(wallet->secrets().seed, seed);
  ChannelSecretRecord channel;
  channel.channel_id = std::string(64, 'a');
  channel.secret = test_seed(99);
  channel.recipient = expected->address;
  channel.max_steps = 10;
  // The price needs more than 64 bits and the expiry below more than 32, so a narrower type
  // anywhere on the way to disk and back would show up.
  channel.unit_price_pulse = static_cast<u128>(1) << 100;
  channel.deposit_pulse = 5;
  channel.expires_at = 1234567890123;
  channel.paid_steps = 7;
  wallet->secrets().channels.push_back(channel);
  ASSERT_TRUE(wallet->save().ok());

  // Opened anew from disk, so the checks below see what was stored and not the record still held
  // in `wallet`.
  auto again = UnlockedWallet::open(path_, pass_);
  ASSERT_TRUE(again.ok()) << again.error();
  ASSERT_EQ(again->secrets().channels.size(), 1u);
  const auto& c = again->secrets().channels[0];
  EXPECT_EQ(c.channel_id, channel.channel_id);
  EXPECT_EQ(c.secret, channel.secret);
  EXPECT_EQ(c.recipient, channel.recipient);
  EXPECT_EQ(c.max_steps, 10u);
  EXPECT_TRUE(c.unit_price_pulse == channel.unit_price_pulse);
  EXPECT_TRUE(c.deposit_pulse == 5);
  EXPECT_EQ(c.expires_at, 1234567890123u);
  EXPECT_EQ(c.paid_steps, 7u);
  EXPECT_EQ(again->address(), expected->address);
}

TEST_F(WalletFileTest, FileIsPrivateAndHoldsNoReadableSecret) {
  const Secret32 seed = test_seed(42);
  ASSERT_TRUE(create_wallet(path_, pass_, seed, fast_kdf()).ok());
  auto wallet = UnlockedWallet::open(path_, pass_);
  ASSERT_TRUE(wallet.ok());
  ChannelSecretRecord channel;
  channel.channel_id = std::string(64, 'b');
  channel.secret = test_seed(7);
  channel.recipient = "rilo1x";
  channel.max_steps = 1;
  wallet->secrets().channels.push_back(channel);
  ASSERT_TRUE(wallet->save().ok());

  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The mask removes the file type bits; what is left must be exactly read and write for the
  // owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = slurp(path_);
  // The cast gives both list items the type const Secret32*, without which the list's type cannot
  // be deduced. Each secret is looked for as lower and upper case hex and as raw bytes.
  for (const Secret32* secret : {&seed, static_cast<const Secret32*>(&channel.secret)}) {
    const std::string hex = wire::to_hex(secret->bytes);
    std::string upper = hex;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(text.find(hex), std::string::npos);
    EXPECT_EQ(text.find(upper), std::string::npos);
    const std::string raw(secret->bytes.begin(), secret->bytes.end());
    EXPECT_EQ(text.find(raw), std::string::npos);
  }
  EXPECT_EQ(text.find("correct horse"), std::string::npos);
  // Only the wallet file is left in the folder: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(WalletFileTest, WrongPassphraseIsRefusedAndNothingIsWritten) {
  ASSERT_TRUE(create_wallet(path_, pass_, test_seed(3), fast_kdf()).ok());
  const std::string before = slurp(path_);
  // The time is kept besides the bytes because a rewrite with identical content would leave the
  // bytes equal.
  const auto mtime = fs::last_write_time(path_);
  auto wallet = UnlockedWallet::open(path_, SecretText(std::string("wrong")));
  ASSERT_FALSE(wallet.ok());
  EXPECT_EQ(wallet.error(), WRONG_PASSPHRASE_TEXT);
  EXPECT_EQ(slurp(path_), before);
  EXPECT_EQ(fs::last_write_time(path_), mtime);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(WalletFileTest, TamperingWithTheClearAddressOrCiphertextIsDetected) {
  ASSERT_TRUE(create_wallet(path_, pass_, test_seed(4), fast_kdf()).ok());
  const std::string text = slurp(path_);
  auto other = crypto::generate_keypair_from_seed(test_seed(5).bytes);
  ASSERT_TRUE(other.ok());
  auto file = parse_wallet_file(text);
  ASSERT_TRUE(file.ok());
  // The replacement is a real address from another seed, so its format gives no reason to refuse
  // it; the swap has to be caught as a mismatch with the encrypted part.
  WalletFile swapped = *file;
  swapped.address = other->address;
  ASSERT_TRUE(write_private_file(path_, serialize_wallet_file(swapped), Replace::Yes).ok());
  EXPECT_EQ(UnlockedWallet::open(path_, pass_).error(), WRONG_PASSPHRASE_TEXT);

  // Starts again from the untouched file, so the address is right and the single flipped bit is
  // the only change.
  WalletFile flipped = *file;
  flipped.box.ciphertext[0] ^= 1;
  ASSERT_TRUE(write_private_file(path_, serialize_wallet_file(flipped), Replace::Yes).ok());
  EXPECT_EQ(UnlockedWallet::open(path_, pass_).error(), WRONG_PASSPHRASE_TEXT);
}

TEST_F(WalletFileTest, CreateNeverOverwritesAnExistingWallet) {
  ASSERT_TRUE(create_wallet(path_, pass_, test_seed(6), fast_kdf()).ok());
  const std::string before = slurp(path_);
  auto second = create_wallet(path_, pass_, test_seed(8), fast_kdf());
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().find("already exists"), std::string::npos);
  EXPECT_EQ(slurp(path_), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(WalletFileTest, DamagedOrForeignFilesAreRefusedWithAReason) {
  // The cases get closer to a real wallet step by step: not JSON, JSON of another format, and the
  // right format with an unsupported version.
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "not a usable wallet file"},
      {"{\"format\":\"other\"}", "format"},
      {"{\"format\":\"rilo-wallet\",\"version\":2}", "version 2"},
  };
  for (const auto& [text, needle] : cases) {
    ASSERT_TRUE(write_private_file(path_, text, Replace::Yes).ok());
    auto w = UnlockedWallet::open(path_, pass_);
    ASSERT_FALSE(w.ok());
    EXPECT_NE(w.error().find(needle), std::string::npos) << w.error();
  }
  EXPECT_FALSE(UnlockedWallet::open((dir_ / "missing.json").string(), pass_).ok());
}

TEST(WalletSecrets, DamagedPlaintextIsRefused) {
  // In order: empty text, another version with a short seed, a header without a seed, a seed that
  // is not hex, and a full-length seed followed by a broken channel line.
  for (const char* text : {"", "rilo-wallet-secrets 2\nseed 00", "rilo-wallet-secrets 1\n",
                           "rilo-wallet-secrets 1\nseed zz\n",
                           "rilo-wallet-secrets 1\nseed "
                           "0000000000000000000000000000000000000000000000000000000000000000\n"
                           "channel x\n"}) {
    EXPECT_FALSE(decode_secrets(SecretText(std::string(text))).ok()) << text;
  }
}

}  // namespace
}  // namespace rilo::wallet
