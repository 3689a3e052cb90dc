// Checks a reader of numbers in text, `bool read(const std::string&, unsigned long&)`, on a table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xqtest {

// One text given to the reader: whether it takes it, and the value it leaves behind.
struct NumberText {
    std::string text;
    bool ok;
    unsigned long value;
};

// Runs `read` on every case under SCOPED_TRACE, the value starting as `before` each time,
// and checks the result and the value left (on refusal, what the reader does to it).
template <class Read>
void ExpectNumberTexts(Read read, const std::vector<NumberText>& cases, unsigned long before) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned long value = before;
        EXPECT_EQ(read(c.text, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

}  // namespace xqtest
