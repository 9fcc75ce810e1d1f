// The default error report: its caption and text rules, and the guarded entry point.
#include "fakes/ScriptedDialogs.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"

#include <gtest/gtest.h>

namespace {

struct TitleCase {
    const char* path;
    const char* title;
};

class ApplicationTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitle, IsTheFileNameCutAtItsFirstPeriodAndLowered)
{
    EXPECT_EQ(vcl::applicationTitle(GetParam().path), GetParam().title);
}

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

TEST_P(ErrorReportText, AppendsAPeriodOnlyAfterACharacterSortingAfterIt)
{
    EXPECT_EQ(vcl::errorReportText(GetParam().message), GetParam().shown);
}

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

    vcl::guarded([] { throw vcl::Exception("No MCI device open"); });
    vcl::guarded([] { throw std::runtime_error("Stream write error"); });
    vcl::guarded([] { throw 42; });
    vcl::guarded([&] { ranAfter = true; });

    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(dialogs.shown(), (std::vector<ShownBox>{
                                   {ShownBox::ErrorReport, "Vivarido", "No MCI device open."},
                                   {ShownBox::ErrorReport, "Vivarido", "Stream write error."},
                                   {ShownBox::ErrorReport, "Vivarido", "Unknown error."},
                               }));
}

}  // namespace
