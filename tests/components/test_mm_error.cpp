// Multimedia error messages: the kind, the code, its text and the function, for every range and its edges.
#include "components/cmpMidiMixer.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <string>

namespace {

// Checks multimedia errors from two sides: the whole message an EMMError builds, and the bare text
// MMErrorText returns for a code. The first test pins messages at the edges of the two known
// ranges, 1 to 20 and 1024 to 1026, where the kind named in the message changes. The second covers
// the remaining texts and shows that no two known codes share one.
TEST(MMError, MessagesNameTheKindTheCodeItsTextAndTheFunction)
{
    // The neighbours 20 and 21, 1023 and 1024, and 1026 and 1027 show where the kind switches.
    // Code 0 counts as unknown, not as success, and an empty function name leaves the message
    // ending in a space.
    const struct {
        std::int32_t code;
        const char* function;
        const char* message;
    } cases[] = {
        {2, "mixerOpen", "Multimedia System Error 2 - Device ID out of range in mixerOpen"},
        {1, "mixerGetLineControls", "Multimedia System Error 1 - Unspecified error in mixerGetLineControls"},
        {12, "mixerOpen",
         "Multimedia System Error 12 - Handle being used simultaneously on another thread (eg callback) in mixerOpen"},
        {20, "mixerGetControlDetails",
         "Multimedia System Error 20 - Driver does not call DriverCallback in mixerGetControlDetails"},
        {21, "mixerOpen", "Multimedia Unknown Error 21 - Unknown error in mixerOpen"},
        {1023, "mixerOpen", "Multimedia Unknown Error 1023 - Unknown error in mixerOpen"},
        {1024, "mixerGetLineControls", "Multimedia Mixer Error 1024 - Invalid Mixer Line in mixerGetLineControls"},
        {1025, "mixerGetControlDetails",
         "Multimedia Mixer Error 1025 - Invalid Mixer Control in mixerGetControlDetails"},
        {1026, "mixerSetControlDetails", "Multimedia Mixer Error 1026 - Invalid Mixer Value in mixerSetControlDetails"},
        {1027, "mixerSetControlDetails", "Multimedia Unknown Error 1027 - Unknown error in mixerSetControlDetails"},
        {0, "mixerOpen", "Multimedia Unknown Error 0 - Unknown error in mixerOpen"},
        {-1, "mixerOpen", "Multimedia Unknown Error -1 - Unknown error in mixerOpen"},
        {INT_MIN, "mixerOpen", "Multimedia Unknown Error -2147483648 - Unknown error in mixerOpen"},
        {INT_MAX, "", "Multimedia Unknown Error 2147483647 - Unknown error in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const EMMError error(c.code, c.function);
        // Converting to std::string compares the characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(error.what()), c.message);
        EXPECT_EQ(error.className(), "EMMError");
    }
}

TEST(MMError, EveryCodeWithATextHasItsOwnAndEveryOtherTheUnknownOne)
{
    // Codes 1, 2, 12 and 20 are left out because the first test already pins their texts.
    const std::map<std::int32_t, std::string> texts = {
        {3, "Driver failed enable"},         {4, "Device already allocated"},
        {5, "Device handle is invalid"},     {6, "No device driver present"},
        {7, "Memory allocation error"},      {8, "Function isn't supported"},
        {9, "Error value out of range"},     {10, "Invalid flag passed"},
        {11, "Invalid parameter passed"},    {13, "Specified alias not found"},
        {14, "Bad registry database"},       {15, "Registry key not found"},
        {16, "Registry read error"},         {17, "Registry write error"},
        {18, "Registry delete error"},       {19, "Registry value not found"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(MMErrorText(code), text) << code;
    std::set<std::string> distinct;
    for (std::int32_t code = 1; code <= 20; ++code)
        distinct.insert(MMErrorText(code));
    for (std::int32_t code = 1024; code <= 1026; ++code)
        distinct.insert(MMErrorText(code));
    // 20 low codes and 3 mixer codes make 23; a text used twice would shrink the set.
    EXPECT_EQ(distinct.size(), 23u);
    // The count alone would still be 23 if a single code had fallen through to the unknown text.
    EXPECT_EQ(distinct.count("Unknown error"), 0u);
    for (std::int32_t code : {INT_MIN, -20, -1, 0, 21, 500, 1023, 1027, 65536})
        EXPECT_EQ(MMErrorText(code), "Unknown error") << code;
}

}  // namespace
