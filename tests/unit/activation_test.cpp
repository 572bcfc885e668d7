// The active state from the facts, over the message orders Windows uses.
#include "display/activation.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// One message as the window sees it, with the facts it can ask for then.
struct Step {
    const char* message;
    bool foreground, minimised;
    std::optional<bool> report;  // what the window reports, if anything
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

class ActivationSequences : public testing::TestWithParam<Sequence> {};

TEST_P(ActivationSequences, ReportEachChangeOnce) {
    bool reported = false;
    for (const Step& step : GetParam().steps) {
        auto report = activationToReport(reported, step.foreground, step.minimised);
        EXPECT_EQ(report, step.report) << step.message;
        if (report) reported = *report;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ActivationSequences,
    testing::Values(Sequence{"start", {{"WM_ACTIVATE", true, false, true}, {"WM_SETFOCUS", true, false, std::nullopt}}},
                    // Activated while still minimised, and no WM_ACTIVATE after the
                    // restore: the restore's WM_SIZE must find it active.
                    Sequence{"restored_after_a_minimised_activation",
                             {{"WM_ACTIVATE", true, false, true},
                              {"WM_SIZE minimised", true, true, false},
                              {"WM_ACTIVATE while minimised", true, true, std::nullopt},
                              {"WM_SIZE restored", true, false, true},
                              {"WM_SETFOCUS", true, false, std::nullopt}}},
                    Sequence{"another_window_in_front",
                             {{"WM_ACTIVATE", true, false, true},
                              {"WM_KILLFOCUS", false, false, false},
                              {"WM_ACTIVATE inactive", false, false, std::nullopt}}},
                    // Win+D: minimised by the shell, restored from the taskbar.
                    Sequence{"show_desktop_and_back",
                             {{"WM_ACTIVATE", true, false, true},
                              {"WM_ACTIVATE inactive", false, false, false},
                              {"WM_SIZE minimised", false, true, std::nullopt},
                              {"WM_SIZE restored", false, false, std::nullopt},
                              {"WM_ACTIVATE", true, false, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Activation, OnlyInFrontAndNotMinimisedIsActive) {
    EXPECT_TRUE(countsAsActive(true, false));
    EXPECT_FALSE(countsAsActive(true, true));
    EXPECT_FALSE(countsAsActive(false, false));
    EXPECT_FALSE(countsAsActive(false, true));
}

}  // namespace
