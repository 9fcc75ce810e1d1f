// The default error report: its caption and text rules, and the guarded entry point.
#include "fakes/ScriptedDialogs.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/StartupFailure.h"
#include "platform/vcl/TextFile.h"

#include <gtest/gtest.h>

namespace {

// Checks the texts shown when something goes wrong, from the rules for caption and message up to
// the boxes themselves. The two rules run as parameterized tests over tables of input and expected
// output. The guarded entry point is then tried with an Application built over scripted dialogs,
// which record each box with its title and finished text. The startup report is a plain function
// of the exception and the module name, so it is checked without an Application.
struct TitleCase {
    const char* path;
    const char* title;
};

class ApplicationTitle : public ::testing::TestWithParam<TitleCase> {};

// The folder is dropped, then everything from the first period on, then the letters after the
// first are lowered: "/opt/VIVARIDO.EXE" becomes "VIVARIDO", then "Vivarido". The first letter
// keeps its case.
TEST_P(ApplicationTitle, IsTheFileNameCutAtItsFirstPeriodAndLowered)
{
    EXPECT_EQ(vcl::applicationTitle(GetParam().path), GetParam().title);
}

// The period in "/home/a.b/Player" belongs to the folder and cuts nothing, while ".hidden" is cut
// at its very first character and leaves an empty title.
INSTANTIATE_TEST_SUITE_P(Paths, ApplicationTitle,
                         ::testing::Values(TitleCase{"/usr/bin/vivarido", "vivarido"},
                                           TitleCase{"/opt/VIVARIDO.EXE", "Vivarido"},
                                           TitleCase{"/x/Tunzel.Player.bin", "Tunzel"},
                                           TitleCase{"MyPLAYER", "Myplayer"},
                                           TitleCase{"/home/a.b/Player", "Player"},
                                           TitleCase{"/x/.hidden", ""},
                                           TitleCase{"", ""}));

struct TextCase {
    const char* message;
    const char* shown;
};

class ErrorReportText : public ::testing::TestWithParam<TextCase> {};

// Compares the last character's code with that of the period, 0x2E: '/' is 0x2F and gets a period,
// as do '?' and letters; '-' (0x2D), ')' (0x29), '!' (0x21) and the period itself do not.
TEST_P(ErrorReportText, AppendsAPeriodOnlyAfterACharacterSortingAfterIt)
{
    EXPECT_EQ(vcl::errorReportText(GetParam().message), GetParam().shown);
}

// The accented word ends in byte 0xA9, which is negative as a signed char; it must still sort
// after the period. An empty message stays empty.
INSTANTIATE_TEST_SUITE_P(Messages, ErrorReportText,
                         ::testing::Values(TextCase{"No MCI device open", "No MCI device open."},
                                           TextCase{"List index out of bounds (5)", "List index out of bounds (5)"},
                                           TextCase{"Done.", "Done."},
                                           TextCase{"Really?", "Really?."},
                                           TextCase{"Wait!", "Wait!"},
                                           TextCase{"a-", "a-"},
                                           TextCase{"ends in slash/", "ends in slash/."},
                                           TextCase{"Cannot open file /tmp/x", "Cannot open file /tmp/x."},
                                           TextCase{"Stream write error", "Stream write error."},
                                           TextCase{"caf\xc3\xa9", "caf\xc3\xa9."},
                                           TextCase{"", ""}));

TEST(GuardedEntry, ReportsAnUnhandledErrorUnderTheApplicationTitleAndCarriesOn)
{
    ScriptedDialogs dialogs;
    vcl::Application application(dialogs, "Vivarido");
    bool ranAfter = false;

    // No dialogs are passed here: the report goes through the Application built above, which
    // therefore has to exist first.
    vcl::guarded([] { throw vcl::Exception("No MCI device open"); });
    vcl::guarded([] { throw std::runtime_error("Stream write error"); });
    // An int has no what() to quote, so a fixed text takes its place.
    vcl::guarded([] { throw 42; });
    vcl::guarded([&] { ranAfter = true; });

    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(dialogs.shown(), (std::vector<ShownBox>{
                                   {ShownBox::ErrorReport, "Vivarido", "No MCI device open."},
                                   {ShownBox::ErrorReport, "Vivarido", "Stream write error."},
                                   {ShownBox::ErrorReport, "Vivarido", "Unknown error."},
                               }));
}

// The last-resort report names the class that was raised: the program's own name for its errors, the
// type's own name for any other.
TEST(StartupFailureText, NamesTheClassRaisedAndTheModule)
{
    EXPECT_EQ(vcl::startupFailureText(vcl::EDisplayError(), "vivarido"),
              "Exception EDisplayError in module vivarido.\nThere is no display to show the player on.");
    // The message ends in a letter, so a period is added: "/x" becomes "/x.".
    EXPECT_EQ(vcl::startupFailureText(vcl::EFCreateError("Cannot create file /x"), "vivarido"),
              "Exception EFCreateError in module vivarido.\nCannot create file /x.");
    // A foreign type keeps its namespace, unlike the program's own errors, whose names appear
    // without vcl.
    EXPECT_EQ(vcl::startupFailureText(std::runtime_error("out of order"), "player"),
              "Exception std::runtime_error in module player.\nout of order.");
}

}  // namespace
