// messages_test.cpp -- the texts' table: every row has a text, and a text's {} are filled in
// order with the values as they are
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messages/messages.h"
#include "tests/support/allocations.h"

namespace {

// A text holds braces only as the pairs that mark a value: a lone one would print as itself.
TEST(Messages, EveryTextIsThereWithItsBracesInPairs)
{
    for (int i = 0; i < messageRowCount; ++i) {
        const std::string text = messageText(static_cast<Message>(i));
        EXPECT_FALSE(text.empty()) << "message " << i;
        std::string rest = text;
        for (size_t at = rest.find("{}"); at != std::string::npos; at = rest.find("{}"))
            rest.erase(at, 2);
        EXPECT_EQ(rest.find_first_of("{}"), std::string::npos) << text;
    }
}

struct FillCase {
    Message message;
    std::initializer_list<std::string> values;
    const char* filled;
};

TEST(Messages, ValuesFillTheGapsInOrderAndAreNotReadAgain)
{
    const FillCase cases[] = {
        {Message::badPictureSize, {"640", "480"}, "ungültige Bildgröße 640 x 480"},
        // A value that holds {} stays as it is.
        {Message::fileCut, {"{}", "54"}, "Datei ist abgeschnitten ({} von 54 Bytes)"},
        {Message::badOptionValue, {"--grid", "3", "the grid step is 1, 2, 4, 8, 16 or 32"},
         "--grid \"3\": the grid step is 1, 2, 4, 8, 16 or 32"},
        // A gap without a value stays empty; a value without a gap is dropped.
        {Message::optionNeedsValue, {"--threads"}, "--threads needs a value: "},
        {Message::noPixelMemory, {"12", "surplus"}, "no memory for the frame's pixels (12 kB)"},
        // A text without gaps comes as it is.
        {Message::fileEmpty, {"unused"}, "Datei ist leer"},
    };
    for (const FillCase& c : cases)
        EXPECT_EQ(messageWith(c.message, c.values), c.filled);
}

// The frame's title is filled into a buffer of its own: the same text, nothing allocated, and
// cut short with its end marked where the buffer is too small.
TEST(Messages, FilledIntoABufferAsIntoAStringWithoutAllocating)
{
    const std::string whole = messageWith(Message::frameTitle, {"20.00", "1", "22", "333", "4"});
    char title[160];
    const long before = allocationCount();
    messageInto(title, sizeof title, Message::frameTitle, {"20.00", "1", "22", "333", "4"});
    EXPECT_EQ(allocationCount(), before);
    EXPECT_EQ(std::string(title), whole);

    char shortBuffer[8];
    std::memset(shortBuffer, 'x', sizeof shortBuffer);
    messageInto(shortBuffer, sizeof shortBuffer, Message::frameTitle,
                {"20.00", "1", "2", "3", "4"});
    EXPECT_EQ(std::string(shortBuffer), whole.substr(0, sizeof shortBuffer - 1));

    char one[1] = {'x'};
    messageInto(one, sizeof one, Message::fileEmpty, {});
    EXPECT_EQ(one[0], '\0');
}

}  // namespace
