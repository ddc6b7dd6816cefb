// A pseudo-terminal of the test's own: the program's side is the slave, the test's the master,
// and it is no one's controlling terminal, so the program counts as in its foreground.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testing_support {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
  }
  ~PseudoTerminal() {
    for (const int fd : {slave_, master_}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int slave() const { return slave_; }

  // Bytes pass the line discipline unchanged, so the test sees what the program wrote.
  void make_raw() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave_, TCSANOW, &modes);
  }

  void type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What the program has written, waiting for up to `count` bytes (a terminal passes output on
  // asynchronously).
  std::string written(std::size_t count) const {
    std::string text;
    while (text.size() < count) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 5000) <= 0) {
        break;
      }
      char block[256];
      const ssize_t got = read(master_, block, sizeof block);
      if (got <= 0) {
        break;
      }
      text.append(block, static_cast<std::size_t>(got));
    }
    return text;
  }

  // Whether the slave is in line mode with echo, as a shell leaves it.
  bool line_mode() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return (modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
  }

  // What the program wrote until nothing more came for `quiet_ms`.
  std::string written_settled(int quiet_ms = 20) const {
    std::string text;
    for (;;) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, quiet_ms) <= 0) {
        return text;
      }
      char block[256];
      const ssize_t got = read(master_, block, sizeof block);
      if (got <= 0) {
        return text;
      }
      text.append(block, static_cast<std::size_t>(got));
    }
  }

  // Whatever has arrived, without waiting.
  std::string written_now() const { return written_settled(0); }

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace testing_support
