// Fuzzes the software model of the x87's extended arithmetic against the host's own x87 unit:
// every operation of the model on operand bit patterns from the fuzzer, which must agree with
// the unit's instruction in every bit of the result and in the fault flags raised.
//
// Input layout: byte 0 picks the operation (modulo their number); the operands follow, each in
// its own format's little-endian bytes, an extended one as 2 bytes of sign and exponent and then
// 8 of significand; bytes past the end of the input read as 0.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "platform/services/fpu/soft/model.h"
#include "tests/fpu/x87_unit.h"

namespace {

using fpu::soft::Extended;

// Hands out the fuzzer's bytes from front to back. The order of the calls alone decides which
// bytes become which operand, so reordering two takes changes what a saved input means. Running
// out of bytes is no error: the operands just fill up with zeros.
class Operands {
 public:
  explicit Operands(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // T has to be trivially copyable, since its value is made by copying raw bytes into it. With
  // only 01 02 03 left, taking a std::int32_t gives 0x00030201 on the little-endian x86 host and
  // leaves nothing, and later takes give zero.
  template <typename T>
  T take() {
    unsigned char raw[sizeof(T)] = {};
    // Capped at what is left, so that neither the copy nor the subspan below runs past the end.
    const std::size_t count = std::min(sizeof(T), bytes_.size());
    std::memcpy(raw, bytes_.data(), count);
    bytes_ = bytes_.subspan(count);
    T value;
    std::memcpy(&value, raw, sizeof value);
    return value;
  }

  Extended extended() {
    // Taken in a statement of its own: C++ leaves the order in which arguments are evaluated open,
    // and two takes within one call could swap the fields.
    const auto sign_exponent = take<std::uint16_t>();
    return Extended::from_bits(sign_exponent, take<std::uint64_t>());
  }

 private:
  // A view, not a copy: the fuzzer's buffer must outlive this object. It shrinks from the front
  // with each take.
  std::span<const std::uint8_t> bytes_;
};

// Shows the raw encoding, as a decimal rendering could hide the one bit that differs. The text
// takes 4 + 1 + 16 characters and the terminator, which fits the 40.
std::string shown(Extended value) {
  char text[40];
  std::snprintf(text, sizeof text, "%04x:%016llx", value.sign_exponent(),
                static_cast<unsigned long long>(value.significand()));
  return text;
}
// Goes through Extended so that the model's and the unit's lines in a report have the same form
// and can be compared digit by digit.
std::string shown(x87_unit::Bits bits) {
  return shown(Extended::from_bits(bits.sign_exponent, bits.significand));
}
std::string shown(float value) {
  char text[24];
  std::snprintf(text, sizeof text, "single %08x", std::bit_cast<std::uint32_t>(value));
  return text;
}
std::string shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "double %016llx",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}
std::string shown(std::int16_t value) {
  return "int16 " + std::to_string(value);
}
std::string shown(std::int32_t value) {
  return "int32 " + std::to_string(value);
}
std::string shown(std::int64_t value) {
  return "int64 " + std::to_string(value);
}

bool identical(Extended soft, x87_unit::Bits unit) {
  return soft.sign_exponent() == unit.sign_exponent && soft.significand() == unit.significand;
}
// Compares bits because == would accept -0.0 for 0.0 and would reject a NaN that matches exactly.
bool identical(float soft, float unit) {
  return std::bit_cast<std::uint32_t>(soft) == std::bit_cast<std::uint32_t>(unit);
}
bool identical(double soft, double unit) {
  return std::bit_cast<std::uint64_t>(soft) == std::bit_cast<std::uint64_t>(unit);
}
// Only the low 16 bits of the unit's 64-bit integer count: 65537 matches a model result of 1, and
// 40000 matches -25536.
bool identical(std::int16_t soft, std::int64_t unit) {
  return soft == static_cast<std::int16_t>(static_cast<std::uint16_t>(unit));
}

// Runs the model's side of an operation from a clean state; traps unless it agrees with the
// unit's outcome.
template <typename Operation, typename UnitValue>
void expect_agreement(const std::string& operation, Operation soft_operation,
                      const x87_unit::Outcome<UnitValue>& unit) {
  // Flags left pending by an earlier operation would otherwise be blamed on this one. The
  // operation has to run between this reset and take_pending().
  fpu::soft::Model::reset();
  const auto soft = soft_operation();
  const fpu::Pending raised = fpu::soft::Model::take_pending();
  // The flags must be equal, so a flag the model raises needlessly fails just as a missing one
  // does.
  if (identical(soft, unit.value) && raised.flags == unit.flags) {
    return;
  }
  std::fprintf(stderr, "fpu differential: %s\n  model %s flags %02x\n  unit  %s flags %02x\n",
               operation.c_str(), shown(soft).c_str(), raised.flags, shown(unit.value).c_str(),
               unit.flags);
  // Ends the process abnormally, which libFuzzer reports as a crash along with the input. The
  // message is out by then, as stderr is unbuffered.
  __builtin_trap();
}

void extended_pair(Operands& operands, int form) {
  const Extended a = operands.extended();
  const Extended b = operands.extended();
  // Built from the model's operands rather than from the input again, so that both sides start
  // from the same bits.
  const x87_unit::Bits x = {a.sign_exponent(), a.significand()};
  const x87_unit::Bits y = {b.sign_exponent(), b.significand()};
  const std::string pair = shown(a) + ", " + shown(b);
  switch (form) {
    case 0:
      return expect_agreement(
          "add " + pair, [&] { return a + b; }, x87_unit::add(x, y));
    case 1:
      return expect_agreement(
          "subtract " + pair, [&] { return a - b; }, x87_unit::subtract(x, y));
    case 2:
      return expect_agreement(
          "multiply " + pair, [&] { return a * b; }, x87_unit::multiply(x, y));
    default:
      return expect_agreement(
          "divide " + pair, [&] { return a / b; }, x87_unit::divide(x, y));
  }
}

// The eight forms with a memory operand: each operation with it on the right, then on the left.
template <typename Operand>
void mixed_pair(Operands& operands, int form) {
  // The extended operand comes first in the input even in the forms that put it on the right of
  // the operator.
  const Extended a = operands.extended();
  const auto b = operands.take<Operand>();
  const x87_unit::Bits x = {a.sign_exponent(), a.significand()};
  const std::string pair = shown(a) + ", " + shown(b);
  switch (form) {
    case 0:
      return expect_agreement(
          "add " + pair, [&] { return a + b; }, x87_unit::add(x, b));
    // Held to the same unit call as the plain addition, so the model may not let the operands'
    // order show in the result or the flags. Reversed multiplication is treated likewise, while
    // subtraction and division have separate unit calls for each direction.
    case 1:
      return expect_agreement(
          "add reversed " + pair, [&] { return b + a; }, x87_unit::add(x, b));
    case 2:
      return expect_agreement(
          "subtract " + pair, [&] { return a - b; }, x87_unit::subtract(x, b));
    case 3:
      return expect_agreement(
          "subtract from " + pair, [&] { return b - a; }, x87_unit::subtract_from(x, b));
    case 4:
      return expect_agreement(
          "multiply " + pair, [&] { return a * b; }, x87_unit::multiply(x, b));
    case 5:
      return expect_agreement(
          "multiply reversed " + pair, [&] { return b * a; }, x87_unit::multiply(x, b));
    case 6:
      return expect_agreement(
          "divide " + pair, [&] { return a / b; }, x87_unit::divide(x, b));
    default:
      return expect_agreement(
          "divide into " + pair, [&] { return b / a; }, x87_unit::divide_into(x, b));
  }
}

// The unnamed int is there only to fit the signature that the operation table stores.
template <typename Operand>
void load(Operands& operands, int) {
  const auto operand = operands.take<Operand>();
  expect_agreement(
      "load " + shown(operand), [&] { return Extended{operand}; }, x87_unit::load(operand));
}

void one_operand(Operands& operands, int form) {
  const Extended value = operands.extended();
  const x87_unit::Bits x = {value.sign_exponent(), value.significand()};
  switch (form) {
    case 0:
      return expect_agreement(
          "store_single " + shown(value), [&] { return fpu::soft::Model::store_single(value); },
          x87_unit::store_single(x));
    case 1:
      return expect_agreement(
          "store_double " + shown(value), [&] { return fpu::soft::Model::store_double(value); },
          x87_unit::store_double(x));
    case 2: {
      const x87_unit::Outcome<std::int64_t> unit = x87_unit::truncate_to_integer(x);
      expect_agreement(
          "to_coordinate " + shown(value), [&] { return fpu::soft::Model::to_coordinate(value); },
          unit);
      // A failed conversion is counted exactly when the unit raises invalid.
      fpu::soft::Model::reset();
      // Converts a second time because expect_agreement() has already taken what the first
      // conversion left pending. Only the count matters here, so the result is dropped.
      fpu::soft::Model::to_coordinate(value);
      const bool counted = fpu::soft::Model::take_pending().failed_conversions == 1;
      if (counted != ((unit.flags & fpu::invalid_flag) != 0)) {
        std::fprintf(stderr, "fpu differential: to_coordinate %s counted %d\n",
                     shown(value).c_str(), counted);
        __builtin_trap();
      }
      return;
    }
    default:
      return expect_agreement(
          "negate " + shown(value), [&] { return -value; }, x87_unit::negate(x));
  }
}

// Pairs a function with the form passed to its switch, so one function can serve several entries.
struct Operation {
  void (*run)(Operands&, int);
  int form;
};

// An entry's position is its meaning in the input: adding, removing or moving entries changes what
// saved inputs test. With these 44 entries, byte 3 and byte 47 both pick the extended division,
// and byte 255 picks entry 35, the last std::int32_t form.
constexpr std::array operations = {
    Operation{extended_pair, 0},
    Operation{extended_pair, 1},
    Operation{extended_pair, 2},
    Operation{extended_pair, 3},
    Operation{mixed_pair<float>, 0},
    Operation{mixed_pair<float>, 1},
    Operation{mixed_pair<float>, 2},
    Operation{mixed_pair<float>, 3},
    Operation{mixed_pair<float>, 4},
    Operation{mixed_pair<float>, 5},
    Operation{mixed_pair<float>, 6},
    Operation{mixed_pair<float>, 7},
    Operation{mixed_pair<double>, 0},
    Operation{mixed_pair<double>, 1},
    Operation{mixed_pair<double>, 2},
    Operation{mixed_pair<double>, 3},
    Operation{mixed_pair<double>, 4},
    Operation{mixed_pair<double>, 5},
    Operation{mixed_pair<double>, 6},
    Operation{mixed_pair<double>, 7},
    Operation{mixed_pair<std::int16_t>, 0},
    Operation{mixed_pair<std::int16_t>, 1},
    Operation{mixed_pair<std::int16_t>, 2},
    Operation{mixed_pair<std::int16_t>, 3},
    Operation{mixed_pair<std::int16_t>, 4},
    Operation{mixed_pair<std::int16_t>, 5},
    Operation{mixed_pair<std::int16_t>, 6},
    Operation{mixed_pair<std::int16_t>, 7},
    Operation{mixed_pair<std::int32_t>, 0},
    Operation{mixed_pair<std::int32_t>, 1},
    Operation{mixed_pair<std::int32_t>, 2},
    Operation{mixed_pair<std::int32_t>, 3},
    Operation{mixed_pair<std::int32_t>, 4},
    Operation{mixed_pair<std::int32_t>, 5},
    Operation{mixed_pair<std::int32_t>, 6},
    Operation{mixed_pair<std::int32_t>, 7},
    Operation{load<float>, 0},
    Operation{load<double>, 0},
    Operation{load<std::int16_t>, 0},
    Operation{load<std::int32_t>, 0},
    Operation{one_operand, 0},
    Operation{one_operand, 1},
    Operation{one_operand, 2},
    Operation{one_operand, 3},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no operation to pick.
  if (size == 0) {
    return 0;
  }
  const Operation& operation = operations[data[0] % operations.size()];
  // May be empty: an input of the single byte 0 adds two operands whose bits are all zero.
  Operands operands(std::span{data + 1, size - 1});
  operation.run(operands, operation.form);
  return 0;
}
