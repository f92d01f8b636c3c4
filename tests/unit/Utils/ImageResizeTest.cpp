#include "Utils/ImageResize.h"

#include <gtest/gtest.h>

using namespace grabwire;

namespace {

struct TResizeCase {
    const char* Name;
    QSize Source;
    QSize Expected;
};

class ResizeToBoxCases : public ::testing::TestWithParam<TResizeCase> { };

TEST_P(ResizeToBoxCases, TheShorterSide_Should_BecomeTheBoxSize_UnlessThePictureFitsAlready)
{
    QImage source(GetParam().Source, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::red);
    const QImage result = ResizeToBox(source, 100, 100);
    EXPECT_EQ(result.size(), GetParam().Expected);
    EXPECT_EQ(result.pixel(result.width() / 2, result.height() / 2), QColor(Qt::red).rgba());
    // The source is never touched.
    EXPECT_EQ(source.size(), GetParam().Source);
}

// The sources stay below 65536 pixels and premultiplied, so Qt scales them on the calling thread:
// larger ones go to Qt's own thread pool, whose hand-overs ThreadSanitizer cannot see.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeToBoxCases,
    ::testing::Values(TResizeCase{"Wide", QSize(360, 180), QSize(200, 100)},
                      TResizeCase{"NarrowStrip", QSize(300, 50), QSize(600, 100)},
                      TResizeCase{"Tall", QSize(150, 420), QSize(100, 280)},
                      TResizeCase{"Fits", QSize(80, 60), QSize(80, 60)},
                      TResizeCase{"ExactBox", QSize(100, 100), QSize(100, 100)},
                      TResizeCase{"OneSideOver", QSize(120, 80), QSize(150, 100)},
                      TResizeCase{"Square", QSize(250, 250), QSize(100, 100)}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
