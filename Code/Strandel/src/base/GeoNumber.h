// The strict decimal number of the kernel's text readers, scanned in place.
// Internal to the kernel.
#pragma once

namespace Vask {

// Scans the strict decimal number that starts at `p` (optional '-', digits,
// optional '.' with at least one digit, optional exponent: e or E, optional
// sign, digits) and stops at the first character after it, never reading at
// or past `end`. On success stores the value, correctly rounded, in `value`
// and returns where the scan stopped (`end` or the first character that
// does not continue the number); on failure returns nullptr and leaves
// `value` alone. Whether the number is the whole field is the caller's test.
const char* scanDecimal(const char* p, const char* end, double& value);

} // namespace Vask
