// The shortest text of a finite double that reads back as the same number, exactly as the
// plain std::to_chars gives it, with a fast path for the short decimals documents mostly hold
// (prices, quantities, rates).
#pragma once

namespace lorvane {

// Writes the text into `buffer` (at least 32 bytes) and returns its end; `d` must be finite.
char* shortest_float_chars(char* buffer, double d);

// The same, always with a decimal point, also before an exponent (12.0, 1.0e+300): the written
// form of a float in the notation and in SQL text. `buffer` holds at least 34 bytes.
char* pointed_float_chars(char* buffer, double d);

}  // namespace lorvane
