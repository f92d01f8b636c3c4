#include "UI/ImageEditor/NumberImageTools.h"

#include "UI/ImageEditor/GraphicObjectList.h"
#include "UI/ImageEditor/ToolParams.h"
#include "Utils/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace grabwire {

namespace {

TPoint TopCentre(const TRect& R)
{
    return {R.Left + R.Width() / 2, R.Top};
}

TPoint BottomCentre(const TRect& R)
{
    return {R.Left + R.Width() / 2, R.Bottom};
}

double Distance(const TPoint& A, const TPoint& B)
{
    return std::hypot(double(A.x() - B.x()), double(A.y() - B.y()));
}

bool Inside(const TRect& R, const TPoint& P)
{
    return P.x() >= R.Left && P.x() < R.Right && P.y() >= R.Top && P.y() < R.Bottom;
}

QRect RectBetween(const TPoint& ATopLeft, const TPoint& ABottomRight)
{
    return TRect(ATopLeft, ABottomRight).ToQRect();
}

} // namespace

// TGONumber

void TGONumber::SetNumber(int32_t AValue)
{
    if (AValue != FNumber) {
        FNumber = AValue;
        DeleteRegion();
    }
}

std::unique_ptr<TTextLayout> TGONumber::CreateNumberLayout(const QRectF& R) const
{
    auto layout = std::make_unique<TTextLayout>(
        QString::number(FNumber), LayoutFont(FSize),
        QColor::fromRgba(IsDarkColor(FColor) ? 0xFFFFFFFF : 0xFF000000));
    layout->SetTopLeft(R.topLeft());
    return layout;
}

TRect TGONumber::GetEllipseRect() const
{
    const TPoint c = FPointList.Count() < 2 ? FLastPoint : FPointList[0];
    int32_t r = 0;
    try {
        const std::unique_ptr<TTextLayout> layout = CreateNumberLayout(QRectF(c, QSizeF(0, 0)));
        if (layout->CharRect(0)) {
            const QRectF text = layout->TextRect();
            r = std::max(int32_t(std::trunc(text.width())) / 2,
                         int32_t(std::trunc(text.height())) / 2);
        }
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TGONumber.TryResize "));
    }
    const int32_t grow = r + TextOffset(FSize);
    return {c.x() - grow, c.y() - grow, c.x() + grow, c.y() + grow};
}

void TGONumber::SetLastPoint(const TPoint& AValue)
{
    const int32_t count = FPointList.Count();
    if (count == 1) {
        // Until the cursor leaves the circle the marker stays a plain circle.
        if (Distance(AValue, FPointList[0]) < GetEllipseRect().Width() / 2.0) {
            return;
        }
        FLastPoint = AValue;
        FPointList.AddItem(AValue);
        FAnchorPoint = AValue;
        FMoveAnchor = false;
        DeleteRegion();
    } else if (count == 2) {
        FLastPoint = AValue;
        if (Distance(AValue, FPointList[0]) >= GetEllipseRect().Width() / 2.0) {
            FAnchorPoint = AValue;
            FMoveAnchor = false;
            DeleteRegion();
        }
    } else {
        TGraphicObj::SetLastPoint(AValue);
    }
}

void TGONumber::AddPoint(const TPoint& AP)
{
    if (FCompleted) {
        return;
    }
    const int32_t count = FPointList.Count();
    if (count == 0) {
        FPointList.AddItem(AP);
        FLastPoint = AP;
        FAnchorPoint = BottomCentre(GetEllipseRect());
    } else if (count == 1) {
        FPointList.AddItem(AP);
        FLastPoint = AP;
        const TRect r = GetEllipseRect();
        const TPoint p0 = FPointList[0];
        if (std::abs(AP.x() - p0.x()) > r.Width() || std::abs(AP.y() - p0.y()) > r.Height()) {
            FAnchorPoint = AP;
            FMoveAnchor = true;
        } else {
            FAnchorPoint = BottomCentre(r);
        }
    }
    DeleteRegion();
    UpdateCompleted();
}

bool TGONumber::AfterComplete()
{
    TGraphicObj::AfterComplete();
    SetSelected(true);
    return true;
}

void TGONumber::SetSize(uint8_t AValue)
{
    TGraphicObj::SetSize(AValue);
    if (FMoveAnchor) {
        FAnchorPoint = TopCentre(GetEllipseRect());
    }
}

void TGONumber::Assign(const TGraphicObj& ASource)
{
    TGraphicObj::Assign(ASource);
    if (const auto* number = dynamic_cast<const TGONumber*>(&ASource)) {
        FAnchorPoint = number->FAnchorPoint;
        // A restored tail must stay pinned, or stay attached, as it was.
        FMoveAnchor = number->FMoveAnchor;
    }
}

void TGONumber::Resize(const TPoint& ANewPoint)
{
    DeleteRegion();
    if (FResizeKnot != 0) {
        return;
    }
    const TRect r = GetEllipseRect();
    if (Inside(r, ANewPoint)) {
        FAnchorPoint = TopCentre(r);
        FMoveAnchor = true;
    } else {
        FAnchorPoint = ANewPoint;
        FMoveAnchor = false;
    }
}

void TGONumber::Translate(double AScale)
{
    TGraphicObj::Translate(AScale);
    // A pinned tail keeps pointing at the same spot of the resized picture.
    FAnchorPoint = TPoint(RoundHalfEven(FAnchorPoint.x() * AScale),
                          RoundHalfEven(FAnchorPoint.y() * AScale));
}

void TGONumber::Translate(const TPoint& ACursor)
{
    DeleteRegion();
    const TPoint d = ACursor - FMovePoint;
    for (TPoint& p : FPointList) {
        p += d;
    }
    if (FMoveAnchor) {
        FAnchorPoint += d;
    } else {
        const TRect r = GetEllipseRect();
        if (Inside(r, FAnchorPoint)) {
            FAnchorPoint = TopCentre(r);
        }
    }
    FMovePoint += d;
}

void TGONumber::Translate(const TRect& ARect)
{
    TGraphicObj::Translate(ARect);
    FAnchorPoint = TPoint(std::clamp(FAnchorPoint.x() - ARect.Left, 0, std::max(ARect.Width(), 0)),
                          std::clamp(FAnchorPoint.y() - ARect.Top, 0, std::max(ARect.Height(), 0)));
}

int32_t TGONumber::PtNearKnot(const TPoint& APt) const
{
    const TPoint knot = ToClient(FAnchorPoint, true);
    if (APt.x() >= knot.x() - KnotCaptureDistance && APt.x() < knot.x() + KnotCaptureDistance
        && APt.y() >= knot.y() - KnotCaptureDistance && APt.y() < knot.y() + KnotCaptureDistance) {
        return 0;
    }
    return -1;
}

void TGONumber::PaintKnots(TBitmapCanvas& ABitmap)
{
    PaintKnot(FAnchorPoint.x(), FAnchorPoint.y(), ABitmap);
}

std::optional<QRegion> TGONumber::CreateRegion()
{
    if (FPointList.Count() < 2) {
        return std::nullopt;
    }
    const TRect r = GetEllipseRect().Normalized();
    const TPoint p1 = ToClient(r.TopLeft(), true) - TPoint(4, 4);
    const TPoint p2 = ToClient(r.BottomRight(), true) + TPoint(4, 4);
    return QRegion(RectBetween(p1, p2), QRegion::Ellipse);
}

void TGONumber::DoPaint(TBitmapCanvas& ABitmap)
{
    ABitmap.Stroke.Thickness = 1;
    const TRect r = GetEllipseRect().Normalized();
    const QRectF circle = r.ToRectF();
    ABitmap.DrawEllipse(circle, 1.0);
    ABitmap.FillEllipse(circle, 1.0);

    const double a = NumberTailAngle(FSize);
    const double rho = r.Height() / 2.0;
    const TPointF c = FPointList[0];
    const TPointF tip = FAnchorPoint;
    const double t = std::atan2(tip.y() - c.y(), tip.x() - c.x());
    const QPolygonF tail({tip, c + rho * TPointF(std::cos(t - a), std::sin(t - a)),
                          c + rho * TPointF(std::cos(t + a), std::sin(t + a)), tip});
    ABitmap.FillPolygon(tail, 1.0);
    ABitmap.DrawPolyline(tail, 1.0);

    const std::unique_ptr<TTextLayout> layout = CreateNumberLayout(circle);
    layout->SetHorzAlign(laCenter);
    layout->SetVertAlign(laCenter);
    layout->SetMaxSize(circle.size());
    layout->Render(ABitmap.Painter());
}

// TGOImage

void TGOImage::SetImage(const QImage& AValue)
{
    FImage = AValue.copy();
    DeleteRegion();
}

void TGOImage::AddPoint(const TPoint& AP)
{
    if (FPointList.Count() == 0) {
        FPointList.AddItem(AP);
        FLastPoint = AP;
    }
    FCompleted = true;
}

void TGOImage::DoComplete()
{
    FCompleted = true;
    RaiseOnComplete();
}

void TGOImage::Assign(const TGraphicObj& ASource)
{
    TGraphicObj::Assign(ASource);
    if (const auto* image = dynamic_cast<const TGOImage*>(&ASource)) {
        FImage = image->FImage.copy();
    }
}

void TGOImage::Translate(double AScale)
{
    TGraphicObj::Translate(AScale);
    // The pasted picture is resized with the picture it lies on.
    if (!FImage.isNull()) {
        const QSize size(std::max(RoundHalfEven(FImage.width() * AScale), 1),
                         std::max(RoundHalfEven(FImage.height() * AScale), 1));
        FImage = FImage.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
}

TRect TGOImage::GetBoundsRect() const
{
    if (FPointList.Count() == 0) {
        return {};
    }
    const TPoint p = FPointList[0];
    return {p.x(), p.y(), p.x() + FImage.width(), p.y() + FImage.height()};
}

void TGOImage::DoPaint(TBitmapCanvas& ABitmap)
{
    if (FPointList.Count() == 0 || FImage.isNull()) {
        return;
    }
    const TRect bounds = GetBoundsRect();
    // Pixel for pixel where it lies, so the pasted picture keeps every row and column.
    ABitmap.DrawBitmap(FImage, bounds.ToRectF(), 1.0, false);
    if (FSelected) {
        DrawSelectionRect(ABitmap.Bitmap(), bounds);
    }
}

std::optional<QRegion> TGOImage::CreateRegion()
{
    if (FPointList.Count() == 0) {
        return std::nullopt;
    }
    // Mapped without clamping into the image: a picture larger than the image lies partly
    // outside it, and its hit area must stay where it is drawn.
    const TPoint p = FPointList[0];
    const double s = Scale();
    const TPoint origin = ToClient(TPoint(0, 0), true);
    const TPoint topLeft(int32_t(std::floor(s * p.x())) + origin.x(),
                         int32_t(std::floor(s * p.y())) + origin.y());
    const TPoint bottomRight = topLeft
        + TPoint(int32_t(std::trunc(FImage.width() * s)), int32_t(std::trunc(FImage.height() * s)));
    return QRegion(RectBetween(topLeft, bottomRight));
}

// Numbering

void ReAssignNumbers(const TGraphicObjectList& AObjects, TGraphicObj* AInProgress)
{
    std::vector<TGONumber*> numbers;
    AObjects.ForEach([&](TGraphicObj* AObject) {
        if (auto* number = dynamic_cast<TGONumber*>(AObject)) {
            numbers.push_back(number);
        }
        return false;
    });
    std::stable_sort(numbers.begin(), numbers.end(), [](const TGONumber* A, const TGONumber* B) {
        return A->Number() < B->Number();
    });
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        numbers[i]->SetNumber(int32_t(i) + 1);
    }
    if (auto* number = dynamic_cast<TGONumber*>(AInProgress);
        number && AObjects.IndexOf(number) < 0) {
        number->SetNumber(int32_t(numbers.size()) + 1);
    }
}

} // namespace grabwire
