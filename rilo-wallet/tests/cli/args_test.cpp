/*
 * Checks that the command line is split into plain words, options with values and bare flags, and
 * that mistakes give exact messages. Args::parse catches faults of form, while check_known later
 * compares the result with what one command accepts.
 */
#include "cli/args.hpp"

#include <gtest/gtest.h>

namespace rilo::wallet {
namespace {

TEST(Args, WordsOptionsAndFlagsInAnyOrder) {
  auto args = Args::parse({"--json", "channel", "--id=ab", "open", "--steps", "3", "--wait"});
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(args->words(), (std::vector<std::string>{"channel", "open"}));
  EXPECT_EQ(args->option("id"), "ab");
  EXPECT_EQ(args->option("steps"), "3");
  EXPECT_TRUE(args->flag("json") && args->flag("wait"));
  EXPECT_FALSE(args->flag("yes"));
  EXPECT_FALSE(args->option("to").has_value());
  EXPECT_EQ(args->required("to").error(), "missing --to");
  // The number is how many plain words the command takes: two pass here, and a limit of 1 refuses
  // "open". --json is not in the list and is still accepted.
  EXPECT_TRUE(args->check_known({"id", "steps", "wait"}, 2).ok());
  EXPECT_EQ(args->check_known({"id", "wait"}, 2).error(),
            "unknown option --steps for this command");
  EXPECT_EQ(args->check_known({"id", "steps", "wait"}, 1).error(), "unexpected argument 'open'");
}

TEST(Args, MalformedCommandLinesAreRefused) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"send", "--to"}, "--to needs a value"},
      {{"send", "--to", "a", "--to", "b"}, "--to is given twice"},
      {{"send", "--wait=yes"}, "--wait takes no value"},
      {{"send", "-t", "a"}, "unknown option -t (options are written --name)"},
  };
  // The messages are compared whole, so rewording one in the parser means changing it here too.
  for (const auto& [argv, message] : cases) {
    auto args = Args::parse(argv);
    ASSERT_FALSE(args.ok()) << message;
    EXPECT_EQ(args.error(), message);
  }
  // A value may itself start with dashes once the option asks for one ("--amount -1" reaches
  // the amount parser, which refuses it with its own reason).
  EXPECT_EQ(Args::parse({"send", "--amount", "-1"})->option("amount"), "-1");
}

}  // namespace
}  // namespace rilo::wallet
