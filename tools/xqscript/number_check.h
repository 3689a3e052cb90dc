// Whole numbers whose text stands for another number than the one the reader takes: the
// reader narrows a number to signed 32 bits as atoi does (a "0x" text to its low 32 bits), so
// "4294967297" reads as 1 without a word from the library.
#pragma once

#include <scriptutil/scriptutil.h>

#include <string>
#include <vector>

#include "script_source.h"

namespace xqscript {

// False when `text` holds no number that could be narrowed (ten decimal digits in a row, or
// "0x" and nine hexadecimal digits, at the least): a command without one is not listed again.
bool MayHoldWideNumber(const std::string& text);

// A warning (an error with --strict) for each whole number of `items` whose text does not
// denote the number the reader gives for it, at the place of its text.
void CheckNumbers(const std::string& text, const std::vector<NSXQ_script::MMLTextItem>& items,
                  const NSXQ_script::TCommandTextPlaces& places, std::vector<Finding>& out);

}  // namespace xqscript
