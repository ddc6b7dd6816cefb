// SDL, and the graphics drivers under it, can write warnings to standard error while they
// start; the user's terminal is no place for them.
#pragma once

namespace host {

// While it lives, standard error goes to /dev/null; then it is put back as it was.
class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace host
