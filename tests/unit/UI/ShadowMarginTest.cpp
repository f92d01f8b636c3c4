// Windows with a shadow margin on the offscreen platform, where no compositing manager runs:
// no margin, and every pixel of the window opaque (the X server would show a transparent one
// black).

#include "Classes/Config.h"
#include "Platform/CompositorWatch.h"
#include "UI/LinksForm.h"
#include "UI/SendForms.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <ostream>
#include <memory>

namespace grabwire {
namespace {

// Builds several kinds of window through one factory type, shows each and samples its pixels for
// transparency. Each case pairs a name with a function that takes a configuration and returns the
// window as its common base, so one test body serves them all. The name also labels the test and
// its failure output. The checks only mean something while no compositor is active, which the test
// asserts first.
struct TWindowCase {
    const char* Name;
    std::function<std::unique_ptr<TCustomGRWForm>(IPtr<IConfig>)> Make;
};

// GoogleTest finds this by its name and parameter type; without it a failure would print the case
// as raw bytes.
void PrintTo(const TWindowCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

class ShadowMarginTest : public ::testing::TestWithParam<TWindowCase> { };

TEST_P(ShadowMarginTest, WithoutACompositor_Should_HaveNoMargin_AndOpaqueEdges)
{
    // With a compositor a margin would be right, so the test stops here instead of reporting wrong
    // faults.
    ASSERT_FALSE(CompositorWatch().Active());
    const std::unique_ptr<TCustomGRWForm> window = GetParam().Make(MakeIntf<TGrabwireConfig>());
    window->show();
    EXPECT_EQ(window->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(window->ShadowMargin(), 0);
    const QImage picture = window->grab().toImage();
    const int w = picture.width();
    const int h = picture.height();
    // Samples the four corners, the middle of each side one pixel in, and a point near the upper
    // left. For a picture of 400 by 300 the last corner is (399, 299) and the right side is read
    // at (398, 150).
    for (const QPoint at :
         {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(1, h / 2),
          QPoint(w - 2, h / 2), QPoint(w / 2, 1), QPoint(w / 2, h - 2), QPoint(10, 10)}) {
        EXPECT_EQ(picture.pixelColor(at).alpha(), 255) << at.x() << "," << at.y();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ShadowMarginTest,
    ::testing::Values(TWindowCase{"Files",
                                  [](IPtr<IConfig> AConfig) -> std::unique_ptr<TCustomGRWForm> {
                                      return MakeForm<TUploadFilesForm>(AConfig, TSendCommands{});
                                  }},
                      TWindowCase{"Text",
                                  [](IPtr<IConfig> AConfig) -> std::unique_ptr<TCustomGRWForm> {
                                      return MakeForm<TEditTextForm>(AConfig, TSendCommands{});
                                  }},
                      TWindowCase{"Links",
                                  [](IPtr<IConfig> AConfig) -> std::unique_ptr<TCustomGRWForm> {
                                      return MakeForm<TLinksForm>(AConfig);
                                  }},
                      TWindowCase{"Message",
                                  [](IPtr<IConfig>) -> std::unique_ptr<TCustomGRWForm> {
                                      return MakeForm<TMessageForm>();
                                  }}),
    [](const ::testing::TestParamInfo<TWindowCase>& AInfo) { return AInfo.param.Name; });

} // namespace
} // namespace grabwire
