#include "UI/ImageEditor/BalloonGeometry.h"

#include "Utils/Logger.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <utility>

namespace grabwire {

namespace {

// The crossing point of the segments A1-A2 and B1-B2, ends included, or none for parallel
// segments. Both coordinates come from the exact crossing and are rounded at the end: working
// from a rounded Y, as the general line helper does, misses the body's upright edges whenever
// the tail runs nearly level, and the tails to the left and right would vanish.
std::optional<TPoint> Crossing(const TPoint& A1, const TPoint& A2, const TPoint& B1,
                               const TPoint& B2)
{
    const int64_t rx = int64_t(A2.x()) - A1.x();
    const int64_t ry = int64_t(A2.y()) - A1.y();
    const int64_t sx = int64_t(B2.x()) - B1.x();
    const int64_t sy = int64_t(B2.y()) - B1.y();
    const int64_t qx = int64_t(B1.x()) - A1.x();
    const int64_t qy = int64_t(B1.y()) - A1.y();
    int64_t denom = rx * sy - ry * sx;
    int64_t tn = qx * sy - qy * sx;
    int64_t un = qx * ry - qy * rx;
    if (denom == 0) {
        return std::nullopt;
    }
    if (denom < 0) {
        denom = -denom;
        tn = -tn;
        un = -un;
    }
    if (tn < 0 || tn > denom || un < 0 || un > denom) {
        return std::nullopt;
    }
    const double t = double(tn) / double(denom);
    return TPoint(RoundHalfEven(A1.x() + t * double(rx)), RoundHalfEven(A1.y() + t * double(ry)));
}

double Distance(const TPoint& A, const TPoint& B)
{
    return std::hypot(double(A.x() - B.x()), double(A.y() - B.y()));
}

} // namespace

TBalloonTail BalloonTail(const TBalloonCorners& ABody, const TPoint& AAnchor, int32_t ABaseLine)
{
    TBalloonTail tail;
    const int32_t half = ABaseLine / 2;
    const TRect body = TRect(ABody[0], ABody[2]).Normalized();
    const TRect inner(body.Left + half, body.Top + half, body.Right - half, body.Bottom - half);
    const TPoint centre((inner.Left + inner.Right) / 2, (inner.Top + inner.Bottom) / 2);
    const TPoint a = AAnchor;

    // The axis of the tail leaves the inner box through one of its edges.
    const std::pair<TPoint, TPoint> innerEdges[] = {
        {{inner.Left, inner.Top}, {inner.Right, inner.Top}},
        {{inner.Right, inner.Top}, {inner.Right, inner.Bottom}},
        {{inner.Right, inner.Bottom}, {inner.Left, inner.Bottom}},
        {{inner.Left, inner.Bottom}, {inner.Left, inner.Top}},
    };
    std::optional<TPoint> q;
    for (const auto& [from, to] : innerEdges) {
        if ((q = Crossing(centre, a, from, to))) {
            break;
        }
    }
    if (!q) {
        VxLog(QStringLiteral("GetAnchorPointPosition: Inside"));
        return tail;
    }

    // Two points at the anchor's distance from Q, to either side of the axis: the tail's sides
    // run from them to the anchor.
    const double d = Distance(a, *q);
    const double e = std::atan2(double(half), d);
    const double f = std::atan2(double(a.y() - q->y()), double(a.x() - q->x()));
    const double back = f + std::numbers::pi;
    const TPoint t1
        = a + TPoint(RoundHalfEven(d * std::cos(back + e)), RoundHalfEven(d * std::sin(back + e)));
    const TPoint t2
        = a + TPoint(RoundHalfEven(d * std::cos(back - e)), RoundHalfEven(d * std::sin(back - e)));

    const std::pair<TPoint, TPoint> edges[] = {
        {ABody[0], ABody[1]}, // top
        {ABody[1], ABody[2]}, // right
        {ABody[2], ABody[3]}, // bottom
        {ABody[3], ABody[0]}, // left
    };
    constexpr struct {
        int First;
        int Second;
        int32_t Position;
    } tries[]
        = {{0, 0, 3}, {0, 1, 4}, {1, 1, 5}, {1, 2, 6}, {2, 2, 7}, {2, 3, 8}, {3, 3, 1}, {3, 0, 2}};
    for (const auto& attempt : tries) {
        const auto& e1 = edges[attempt.First];
        const auto& e2 = edges[attempt.Second];
        const std::optional<TPoint> p1 = Crossing(t1, a, e1.first, e1.second);
        if (!p1) {
            continue;
        }
        const std::optional<TPoint> p2 = Crossing(t2, a, e2.first, e2.second);
        if (!p2) {
            continue;
        }
        tail.Position = attempt.Position;
        tail.P1 = *p1;
        tail.P2 = *p2;
        return tail;
    }
    return tail;
}

QPolygon BalloonOutline(const TBalloonCorners& ABody, const TBalloonTail& ATail,
                        const TPoint& AAnchor)
{
    const auto bevel = [&](int AIndex) {
        const int32_t x = ABody[AIndex].x();
        const int32_t y = ABody[AIndex].y();
        switch (AIndex) {
        case 0:
            return QPolygon({{x, y + 2}, {x + 1, y + 1}, {x + 2, y}});
        case 1:
            return QPolygon({{x - 2, y}, {x - 1, y + 1}, {x, y + 2}});
        case 2:
            return QPolygon({{x, y - 2}, {x - 1, y - 1}, {x - 2, y}});
        default:
            return QPolygon({{x + 2, y}, {x + 1, y - 1}, {x, y - 2}});
        }
    };
    const QPolygon tail({ATail.P1, AAnchor, ATail.P2});
    // Per corner: the tail that follows it on its edge (codes 3, 5, 7, 1), or the tail that
    // replaces it (codes 2, 4, 6, 8).
    constexpr int32_t edgeAfter[4] = {3, 5, 7, 1};
    constexpr int32_t corner[4] = {2, 4, 6, 8};
    QPolygon outline;
    for (int i = 0; i < 4; ++i) {
        outline << (ATail.Position == corner[i] ? tail : bevel(i));
        if (ATail.Position == edgeAfter[i]) {
            outline << tail;
        }
    }
    return outline;
}

TPoint SnapOntoBody(const TBalloonCorners& ABody, const TPoint& AFrom, const TPoint& ARef)
{
    const TPoint top(ARef.x(), ABody[0].y());
    const TPoint right(ABody[1].x(), ARef.y());
    const TPoint bottom(ARef.x(), ABody[2].y());
    const TPoint left(ABody[3].x(), ARef.y());
    const double da = Distance(AFrom, top);
    const double db = Distance(AFrom, right);
    const double dc = Distance(AFrom, bottom);
    const double dd = Distance(AFrom, left);
    if (da < db && da < dc && da < dd) {
        return top;
    }
    if (da > db && db < dc && db < dd) {
        return right;
    }
    if (da > dc && db > dc && dc < dd) {
        return bottom;
    }
    return left;
}

} // namespace grabwire
