/*
 * Reads secrets and confirmations straight from file descriptors, one byte at a time, so that
 * input does not pass through stdio buffers. Passphrases and yes/no answers use /dev/tty, which
 * keeps working when standard input or output is redirected; seeds come from standard input. Both
 * secret readers share one line reader, which hides typing on a terminal and hands back a
 * SecretText.
 */
#include "cli/terminal_input.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace rilo::wallet {
namespace {

// Reads one line from `fd` (without its line end) into a wiping buffer, echo off if a tty.
Result<SecretText, std::string> read_line_quietly(int fd, int prompt_fd, std::string_view prompt) {
  termios saved{};
  const bool tty = ::isatty(fd) != 0;
  if (tty && ::tcgetattr(fd, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the newline while ECHO is off, so later output starts on a fresh line.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  if (!prompt.empty() && prompt_fd >= 0) (void)!::write(prompt_fd, prompt.data(), prompt.size());
  SecretText line;
  // The reserved size matches the cap in the loop, so the text need not move as it grows, which
  // could leave copies of the secret behind.
  line.str().reserve(1024);
  // Tells end of input apart from an empty line: a lone newline gives an empty secret, while
  // nothing at all is an error.
  bool got_any = false;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    // A signal can interrupt the read before any byte arrives; that is not the end of the input.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got_any = true;
    if (c == '\n') break;
    if (line.str().size() < 1024) line.str().push_back(c);
    wipe(&c, 1);
  }
  if (tty) ::tcsetattr(fd, TCSAFLUSH, &saved);
  // Input with CRLF line ends leaves a '\r' once the '\n' is gone, and it must not become part of
  // the secret.
  if (!line.str().empty() && line.str().back() == '\r') line.str().pop_back();
  if (!got_any) return make_err(std::string("no input"));
  return line;
}

}  // namespace

Result<SecretText, std::string> read_passphrase(std::string_view prompt, Confirm confirm) {
  // A variable that is set but empty still counts as set: it is returned as an empty passphrase,
  // or refused when confirming, and the terminal is not tried.
  if (const char* env = std::getenv(std::string(PASSPHRASE_ENV).c_str())) {
    SecretText pass{std::string(env)};
    if (confirm == Confirm::Yes && pass.empty()) {
      return make_err(std::string("RILO_WALLET_PASSPHRASE is empty; choose a passphrase"));
    }
    return pass;
  }
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) {
    return make_err(std::string(
        "no passphrase: set RILO_WALLET_PASSPHRASE or run rilo-wallet from a terminal"));
  }
  auto first = read_line_quietly(tty, tty, prompt);
  // Without confirmation an empty entry is passed on as it is, since an existing passphrase is
  // only being typed in again.
  if (first && confirm == Confirm::Yes) {
    if (first->empty()) {
      ::close(tty);
      return make_err(std::string("an empty passphrase is not allowed"));
    }
    auto again = read_line_quietly(tty, tty, "Repeat the passphrase: ");
    if (!again || again->str() != first->str()) {
      ::close(tty);
      return make_err(std::string("the passphrases do not match"));
    }
  }
  ::close(tty);
  if (!first) return make_err(std::string("no passphrase was entered"));
  return first;
}

Result<SecretText, std::string> read_stdin_secret_line(std::string_view prompt) {
  const bool tty = ::isatty(STDIN_FILENO) != 0;
  // The prompt goes to standard error, so redirected output stays free of it. For piped input,
  // descriptor -1 and an empty prompt switch it off.
  auto line = read_line_quietly(STDIN_FILENO, tty ? STDERR_FILENO : -1, tty ? prompt : "");
  if (!line) return make_err(std::string("nothing was read from standard input"));
  return line;
}

bool ask_yes(std::string_view question) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return false;
  (void)!::write(tty, question.data(), question.size());
  std::string answer;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(tty, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // End of input or an error also ends the answer, and what was read so far is compared. The
    // length limit stops a long line early, as it can no longer equal "yes".
    if (n <= 0 || c == '\n' || answer.size() > 16) break;
    answer.push_back(c);
  }
  ::close(tty);
  return answer == "yes";
}

}  // namespace rilo::wallet
