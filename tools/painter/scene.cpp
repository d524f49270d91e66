/*
 * Paints the night scene from back to front on one Canvas, each layer covering what lies behind
 * it. The ridge functions shape the hills and also tell stars, forest and fence where the ground
 * is. Most shading comes from brushes that work out a share for each pixel and let mix or a Ramp
 * dither it between two palette colours. Some painters, such as those for smoke, lamp light and
 * footprints, read the canvas and tint what is there, so they have to run after the surface they
 * fall on. Scatter gets fixed seeds, which makes the picture come out the same on each run.
 */
#include "scene.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "canvas.h"

namespace xmas::painter {

namespace {

constexpr double PI = 3.14159265358979323846;
// The sky's glow, the gap in the stars, the disc and its craters are all placed from these three
// values, so the moon can be moved or resized here. The radius is in columns.
constexpr double MOON_X = 548;
constexpr double MOON_Y = 62;
constexpr double MOON_RADIUS = 30;

// Ridge lines: the height of each snowy layer at x.
double farRidge(double x) {
  // Rows count downwards, so a smaller result is a higher ridge. The three amplitudes add up to
  // 20, which keeps this ridge within rows 186 to 226.
  return 206 + 10 * std::sin(x / 53.0 + 1.3) + 6 * std::sin(x / 23.0) + 4 * std::sin(x / 9.7 + 2);
}
double midRidge(double x) {
  // Stays within rows 227 to 265, below the whole range of the far ridge, so the two lines can't
  // cross.
  return 246 + 14 * std::sin(x / 97.0 + 0.4) + 5 * std::sin(x / 31.0);
}
double nearRidge(double x) {
  // Stays within rows 280 to 304, again clear of the ridge behind it.
  return 292 + 9 * std::sin(x / 71.0 + 2.1) + 3 * std::sin(x / 19.0);
}

// Distance from the moon's centre in moon radii, measured in square units.
double moonDistance(int x, int y) {
  const double dx = (x - MOON_X) / MOON_RADIUS;
  // Rows are scaled to column units first. A point 21.875 rows above the centre is then at
  // distance 1, just like one 30 columns to its side.
  const double dy = (y - MOON_Y) * PIXEL_ASPECT / MOON_RADIUS;
  return std::sqrt(dx * dx + dy * dy);
}

void paintSky(Canvas& canvas) {
  // Positions are in units of 250 rows: blue is reached at row 105, holds until row 215 and then
  // moves towards light blue.
  const Ramp sky{{{0.0, BLACK}, {0.42, BLUE}, {0.86, BLUE}, {1.25, LIGHT_BLUE}}};
  canvas.fillRect(0, 0, PAGE_WIDTH - 1, PAGE_HEIGHT - 1, [&](int x, int y) {
    const double t = y / 250.0;
    // The moon lights the sky around it.
    const double glow = std::max(0.0, 1.0 - (moonDistance(x, y) - 1.0) / 1.6);
    // The glow is 1 at the moon's rim and fades to 0 at 2.6 radii. At 1.8 radii it is 0.5: the
    // share of blue is already 1, while that of light blue is just 0.5 * 0.125 = 0.0625, so the
    // cube keeps the bright part close to the moon.
    if (glow > 0) {
      const uint8_t base = mix(sky.at(t, x, y), BLUE, glow * 2, x, y);
      return mix(base, LIGHT_BLUE, 0.5 * glow * glow * glow, x, y);
    }
    return sky.at(t, x, y);
  });
}

void paintStars(Canvas& canvas) {
  Scatter scatter(20231224);
  for (int i = 0; i < 170; ++i) {
    const int x = scatter.range(0, PAGE_WIDTH - 1);
    const int y = scatter.range(0, 200);
    const double kind = scatter.next();
    // All three draws for a star come before this test, so changing the test drops or adds stars
    // without moving the later ones. It keeps stars at least 8 rows above the far ridge and 2
    // radii from the moon's centre.
    if (y > farRidge(x) - 8 || moonDistance(x, y) < 2.0) continue;
    const uint8_t colour = kind < 0.6    ? WHITE
                           : kind < 0.75 ? LIGHT_CYAN
                           : kind < 0.88 ? YELLOW
                                         : LIGHT_GREY;
    canvas.set(x, y, colour);
  }
  // A few bright ones that twinkle.
  const std::array<std::array<int, 2>, 9> bright = {{{42, 24},
                                                     {218, 18},
                                                     {318, 52},
                                                     {402, 22},
                                                     {462, 98},
                                                     {610, 142},
                                                     {270, 120},
                                                     {372, 150},
                                                     {24, 118}}};
  for (const auto& [x, y] : bright) {
    canvas.set(x, y, WHITE);
    // The arms reach three pixels sideways but two up and down. Two rows look about as long as 2.7
    // columns, so the star seems even.
    for (int d = 1; d <= 3; ++d) {
      const uint8_t arm = d == 1 ? WHITE : LIGHT_CYAN;
      canvas.set(x - d, y, arm);
      canvas.set(x + d, y, arm);
      if (d <= 2) {
        canvas.set(x, y - d, arm);
        canvas.set(x, y + d, arm);
      }
    }
  }
}

void paintMoon(Canvas& canvas) {
  // The shade grows along a direction pointing down and to the left. At dx = -0.6, dy = 0.8 it is
  // clamped to 1 and gives a 0.9 share of yellow; at the opposite point it is clamped to 0 and
  // stays white.
  canvas.fillDisc(MOON_X, MOON_Y, MOON_RADIUS, [&](int x, int y) {
    const double dx = (x - MOON_X) / MOON_RADIUS;
    const double dy = (y - MOON_Y) * PIXEL_ASPECT / MOON_RADIUS;
    // Lit from the upper right, a little yellow towards the lower left edge.
    const double shade = std::clamp(0.5 + 0.55 * (-dx * 0.6 + dy * 0.8), 0.0, 1.0);
    return mix(WHITE, YELLOW, shade * 0.9, x, y);
  });
  struct Crater {
    double dx, dy, r;
  };
  // The offsets are in column units from the moon's centre, and all five craters lie well inside
  // the disc. Their brush darkens the colours already there, so the disc has to be painted first.
  for (const Crater& c :
       std::array<Crater, 5>{{{-9, -6, 6}, {7, 4, 4.5}, {-3, 9, 4}, {11, -8, 3}, {-13, 4, 3}}}) {
    canvas.fillDisc(MOON_X + c.dx, MOON_Y + c.dy / PIXEL_ASPECT, c.r,
                    [&](int x, int y) { return mix(canvas.get(x, y), LIGHT_GREY, 0.45, x, y); });
  }
}

// Snow lit by the moon from the upper right: white on top, blue-grey in the hollows.
uint8_t snow(int x, int y, double depth) {
  // Depth 0 is the brightest snow. The callers clamp it, the middle hill at 0.62 and the
  // foreground at 0.5, so neither reaches the full blue at the end and the nearer snow stays
  // lighter.
  const Ramp ramp{{{0.0, WHITE}, {0.45, LIGHT_GREY}, {0.8, LIGHT_BLUE}, {1.0, BLUE}}};
  return ramp.at(depth, x, y);
}

// Each hill is filled from its ridge down to the bottom of the page, and the next one paints over
// its lower part. The forest goes in between the two, so the middle hill can cover the feet of its
// trees.
void paintHills(Canvas& canvas) {
  for (int x = 0; x < PAGE_WIDTH; ++x) {
    const int far = static_cast<int>(farRidge(x));
    for (int y = far; y < PAGE_HEIGHT; ++y) {
      const double depth = 0.55 + (y - far) / 60.0;
      // The share of light grey is 0.5 at the ridge and falls to 0 over the next 30 rows; from
      // there on the hill is plain light blue.
      canvas.set(x, y, mix(LIGHT_BLUE, LIGHT_GREY, 0.5 - std::min(depth - 0.55, 0.5), x, y));
      if (y == far) canvas.set(x, y, LIGHT_GREY);
    }
  }
  // A dark band of forest along the far slopes.
  Scatter scatter(7);
  for (int i = 0; i < 120; ++i) {
    // The range goes five columns past the page's sides, so trees can be cut off by either edge.
    const double x = scatter.range(-5, PAGE_WIDTH + 5);
    const double base = farRidge(x) + scatter.range(8, 22);
    const double h = scatter.range(8, 15);
    // This is half the width: a tree 10 rows high is 6.4 columns wide at its foot.
    const double w = h * 0.32;
    canvas.fillPolygon({{x, base - h}, {x + w, base}, {x - w, base}}, [&](int px, int py) {
      return mix(BLUE, GREEN, px > x ? 0.45 : 0.2, px, py);
    });
    canvas.set(static_cast<int>(x), static_cast<int>(base - h), LIGHT_GREY);
  }
  for (int x = 0; x < PAGE_WIDTH; ++x) {
    const double mid = midRidge(x);
    for (int y = static_cast<int>(mid); y < PAGE_HEIGHT; ++y) {
      const double slope = midRidge(x + 1) - midRidge(x - 1);
      // On level ground the depth is 0.05 at the ridge and 0.55 when 55 rows below it; the cap of
      // 0.62 takes over after about 63 rows.
      const double depth = std::clamp((y - mid) / 110.0 + slope * 0.25 + 0.05, 0.0, 0.62);
      canvas.set(x, y, snow(x, y, depth));
    }
  }
}

// Covers everything below the near ridge, so whatever stands behind it has to be painted before
// this call and whatever stands on it after.
void paintForeground(Canvas& canvas) {
  for (int x = 0; x < PAGE_WIDTH; ++x) {
    const double near = nearRidge(x);
    for (int y = static_cast<int>(near); y < PAGE_HEIGHT; ++y) {
      const double slope = nearRidge(x + 1) - nearRidge(x - 1);
      // The row term slants the ripples, and the slower second sine makes them fade in and out
      // along the page. They shift the depth by at most 0.12 either way.
      const double ripple = 0.12 * std::sin(x / 13.0 + y / 3.0) * std::sin(x / 41.0);
      const double depth = std::clamp((y - near) / 150.0 + slope * 0.3 + ripple, 0.0, 0.5);
      canvas.set(x, y, snow(x, y, depth));
    }
  }
}

// A snowy pine: tiers of drooping triangles, dark on the left, lit on the right.
void paintPine(Canvas& canvas, double cx, double top, double base, double halfWidth, int tiers) {
  // The trunk is painted first and runs from 6 rows above base to 4 below it; the tiers end where
  // it starts. Tiers overlap and are painted from the top down, so each one covers part of the hem
  // above it.
  const double trunkW = halfWidth * 0.12 + 1;
  canvas.fillRect(static_cast<int>(cx - trunkW), static_cast<int>(base - 6),
                  static_cast<int>(cx + trunkW), static_cast<int>(base + 4),
                  [](int x, int y) { return mix(BROWN, BLACK, 0.35, x, y); });
  const double height = base - 6 - top;
  for (int i = 0; i < tiers; ++i) {
    const double tierTop = top + height * i / (tiers + 1.0) * 0.9;
    // For the last tier the fraction is exactly 1, so its hem lies at base - 6 whatever the number
    // of tiers. With top 44, base 300 and 6 tiers, the first tier spans rows 44 to about 105 and
    // the last about 205 to 294.
    const double tierBottom = top + height * (i + 1.6) / (tiers + 0.6);
    // The width grows evenly to the full halfWidth at the last tier; the first of 6 tiers gets
    // 0.46 of it.
    const double w = halfWidth * (0.35 + 0.65 * (i + 1.0) / tiers);
    std::vector<PointF> outline{{cx, tierTop}};
    for (int k = 0; k <= 12; ++k) {
      const double u = 1 - k / 6.0;  // 1 .. -1 across the tier
      // The sine is zero at every third point and 0.87 at the two between, which lifts those by
      // 2.6 rows. The hem so hangs in four scallops, with its lowest points at k = 0, 3, 6, 9 and
      // 12.
      const double droop = 3 * std::abs(std::sin(k * PI / 3.0));
      outline.push_back({cx + u * w, tierBottom - droop});
    }
    canvas.fillPolygon(outline, [&](int x, int y) {
      const double across = (x - cx) / w;
      const double down = (y - tierTop) / (tierBottom - tierTop);
      const double light = 0.5 + 0.5 * across - 0.25 * down;
      // The order of these tests matters: snow on the hem comes before the shadow and highlight
      // colours. Its share grows from 0 to 0.72 at the very bottom, and the limit on light keeps
      // it off the dark left side. In the middle at down = 0.9, light is 0.275, so snow gets a
      // share of 0.32.
      if (down > 0.82 && light > 0.25) return mix(GREEN, WHITE, (down - 0.82) * 4, x, y);
      if (light < 0.3) return mix(BLACK, GREEN, 0.35 + light, x, y);
      if (light > 0.85) return mix(GREEN, LIGHT_GREEN, (light - 0.85) * 2.5, x, y);
      return GREEN;
    });
  }
}

void paintStar(Canvas& canvas, double cx, double cy, double r) {
  std::vector<PointF> points;
  for (int i = 0; i < 10; ++i) {
    // Rows grow downwards, so starting at -PI / 2 puts the first point straight up. Even points
    // lie on the outer radius, odd ones on the inner, and dividing the sine by the aspect keeps
    // the star regular as shown.
    const double angle = -PI / 2 + i * PI / 5;
    const double radius = i % 2 == 0 ? r : r * 0.42;
    points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle) / PIXEL_ASPECT});
  }
  // Rays of light around it.
  for (int i = 0; i < 8; ++i) {
    const double angle = i * PI / 4 + PI / 8;
    const double len = r * (i % 2 == 0 ? 2.1 : 1.6);
    // The rays start at the centre and are drawn before the star, which then hides their inner
    // ends.
    canvas.line(cx, cy, cx + len * std::cos(angle), cy + len * std::sin(angle) / PIXEL_ASPECT,
                i % 2 == 0 ? YELLOW : WHITE);
  }
  canvas.fillPolygon(points, [&](int x, int y) {
    const double d = std::hypot(x - cx, (y - cy) * PIXEL_ASPECT) / r;
    return d < 0.3 ? WHITE : mix(YELLOW, WHITE, 0.4 - d * 0.4, x, y);
  });
}

void paintChristmasTree(Canvas& canvas) {
  constexpr double CX = 128;
  constexpr double TOP = 44;
  constexpr double BASE = 300;
  paintPine(canvas, CX, TOP, BASE, 92, 6);
  // Garlands: gold sagging chains from side to side.
  for (int i = 0; i < 5; ++i) {
    const double y0 = TOP + 48 + i * 40;
    const double half = 20 + i * 14.5;
    for (double u = -1; u <= 1; u += 0.035) {
      const double x = CX + u * half;
      // The chain tilts and sags at once: the first one starts at row 78 on the left, passes row
      // 99 in the middle and ends near row 106 on the right.
      const double y = y0 + u * 14 + 7 * (1 - u * u);
      const uint8_t under = canvas.get(static_cast<int>(x), static_cast<int>(y));
      // Only plain branch colours take the gold, so the chain is broken where it crosses a white
      // hem. The test relies on the colours paintPine uses; a new branch colour there has to be
      // added here and in the bauble loop.
      if (under == GREEN || under == LIGHT_GREEN || under == BLACK)
        canvas.set(static_cast<int>(x), static_cast<int>(y), YELLOW);
    }
  }
  // Baubles and lights scattered over the branches.
  const std::array<uint8_t, 5> lightColours = {LIGHT_RED, YELLOW, LIGHT_CYAN, LIGHT_MAGENTA,
                                               LIGHT_BLUE};
  const std::array<uint8_t, 4> baubleColours = {RED, BLUE, MAGENTA, LIGHT_RED};
  Scatter scatter(1225);
  int placed = 0;
  // An attempt that misses the branches still counts, so the loop ends after 400 tries even if
  // fewer than 60 ornaments found a place.
  for (int attempt = 0; attempt < 400 && placed < 60; ++attempt) {
    const double y = TOP + 30 + scatter.next() * (BASE - TOP - 60);
    // The sideways reach follows the cone of the tree: about 10 columns at row 74, the highest
    // possible, and about 74 at row 270.
    const double reach = (y - TOP) / (BASE - TOP) * 84;
    const double x = CX + (scatter.next() * 2 - 1) * reach;
    const uint8_t under = canvas.get(static_cast<int>(x), static_cast<int>(y));
    // Ornaments use none of these three colours for their discs, so a later one can't be centred
    // on an earlier one, though their edges may overlap.
    if (under != GREEN && under != LIGHT_GREEN && under != BLACK) continue;
    ++placed;
    // Every third ornament is a bauble and the rest are small lights. Number 3 takes
    // baubleColours[1], blue, and number 12 wraps round to red.
    if (placed % 3 == 0) {
      const uint8_t colour = baubleColours[static_cast<size_t>(placed / 3) % baubleColours.size()];
      canvas.fillDisc(x, y, 4.2, solid(colour));
      canvas.set(static_cast<int>(x) + 1, static_cast<int>(y) - 1, WHITE);
      // A disc of radius 4.2 reaches about 3 rows up, so this pixel sits at its top edge as the
      // hanger.
      canvas.set(static_cast<int>(x), static_cast<int>(y) - 3, YELLOW);
    } else {
      const uint8_t colour = lightColours[static_cast<size_t>(placed) % lightColours.size()];
      canvas.fillDisc(x, y, 2.6, solid(colour));
      canvas.set(static_cast<int>(x), static_cast<int>(y), WHITE);
    }
  }
  paintStar(canvas, CX, TOP - 6, 14);
}

void paintPresent(Canvas& canvas, int x, int y, int w, int h, uint8_t box, uint8_t ribbon) {
  canvas.fillRect(x, y, x + w - 1, y + h - 1, [&](int px, int py) {
    return px > x + w * 2 / 3 ? mix(box, BLACK, 0.3, px, py) : box;
  });
  // The upright ribbon is three columns wide and the crossing one two rows high, which look about
  // equally broad at this aspect.
  canvas.fillRect(x + w / 2 - 1, y, x + w / 2 + 1, y + h - 1, solid(ribbon));
  canvas.fillRect(x, y + h / 2 - 1, x + w - 1, y + h / 2, solid(ribbon));
  canvas.fillDisc(x + w / 2 - 4, y - 2, 4, solid(ribbon));
  canvas.fillDisc(x + w / 2 + 4, y - 2, 4, solid(ribbon));
  canvas.fillDisc(x + w / 2, y - 1, 1.5, solid(WHITE));
}

// The boxes share no columns, so their order among themselves is free. They come after the tree
// and so stand in front of it.
void paintPresents(Canvas& canvas) {
  paintPresent(canvas, 52, 296, 30, 18, RED, YELLOW);
  paintPresent(canvas, 86, 302, 24, 16, LIGHT_BLUE, WHITE);
  paintPresent(canvas, 148, 300, 22, 14, MAGENTA, LIGHT_GREEN);
  paintPresent(canvas, 174, 294, 34, 22, GREEN, LIGHT_RED);
  paintPresent(canvas, 116, 308, 26, 12, YELLOW, RED);
}

// A plume rising from a chimney and drifting right, thinning as it goes.
void paintSmoke(Canvas& canvas, double x0, double y0) {
  constexpr double RISE = 70;
  // The rectangle has to hold the whole plume, which at its top reaches about 47 columns right of
  // x0; a stronger drift needs a wider one.
  canvas.fillRect(static_cast<int>(x0) - 8, static_cast<int>(y0 - RISE) - 12,
                  static_cast<int>(x0) + 50, static_cast<int>(y0) + 2, [&](int x, int y) {
                    const double t = std::clamp((y0 - y) / RISE, 0.0, 1.0);
                    // Halfway up, t = 0.5, the centre is about 5.6 columns right of x0, the half
                    // width is 7 and the density along the middle is 0.4.
                    const double centre = x0 + 34 * t * t + 3 * std::sin(t * 9);
                    const double width = 2.5 + 9 * t;
                    const double d = std::abs(x - centre) / width;
                    const uint8_t under = canvas.get(x, y);
                    // A brush must give a colour for each pixel of the rectangle, so outside the
                    // plume it hands back what is already there.
                    if (d >= 1 || t >= 1) return under;
                    const double density = (1 - t) * 0.8 * (1 - d * d);
                    return mix(under, t < 0.35 ? LIGHT_GREY : DARK_GREY, density, x, y);
                  });
}

void paintFence(Canvas& canvas, int from, int to, double (*ground)(double)) {
  for (int x = from; x <= to; x += 14) {
    // Posts are set 4 rows below the ridge line, on the near side of the crest. The ground passed
    // in should be the ridge they are painted on.
    const int base = static_cast<int>(ground(x)) + 4;
    canvas.fillRect(x, base - 14, x + 2, base, [](int px, int py) {
      return mix(BROWN, BLACK, px % 3 == 0 ? 0.5 : 0.1, px, py);
    });
    canvas.fillRect(x, base - 16, x + 2, base - 15, solid(WHITE));
  }
  for (const int rail : {10, 5}) {
    // The rails take the ground's height at every column, so they bend with the hill. They run to
    // + 2 because a post starting at to is three columns wide.
    for (int x = from; x <= to + 2; ++x) {
      const int y = static_cast<int>(ground(x)) + 4 - rail;
      canvas.set(x, y, mix(BROWN, BLACK, 0.25, x, y));
      if (rail == 10) canvas.set(x, y - 1, WHITE);
    }
  }
}

// A street lamp with a pool of warm light on the snow.
void paintLamp(Canvas& canvas, double x, double base) {
  // Tints snow colours alone, so dark things inside the pool keep their colour. It comes before
  // the post, which then stands on top of it.
  canvas.fillEllipse(x, base + 2, 26, 6, [&](int px, int py) {
    const uint8_t under = canvas.get(px, py);
    return under == WHITE || under == LIGHT_GREY ? mix(under, YELLOW, 0.35, px, py) : under;
  });
  canvas.fillRect(static_cast<int>(x) - 1, static_cast<int>(base) - 52, static_cast<int>(x) + 1,
                  static_cast<int>(base), solid(BLACK));
  canvas.fillRect(static_cast<int>(x) - 4, static_cast<int>(base) - 2, static_cast<int>(x) + 4,
                  static_cast<int>(base), solid(BLACK));
  // The halo mixes yellow into what is there, so it goes on before the lantern; painted later, it
  // would tint the black frame and the white cap too.
  canvas.fillDisc(x, base - 58, 14,
                  [&](int px, int py) { return mix(canvas.get(px, py), YELLOW, 0.18, px, py); });
  canvas.fillRect(static_cast<int>(x) - 5, static_cast<int>(base) - 64, static_cast<int>(x) + 5,
                  static_cast<int>(base) - 53, solid(BLACK));
  canvas.fillRect(static_cast<int>(x) - 4, static_cast<int>(base) - 62, static_cast<int>(x) + 4,
                  static_cast<int>(base) - 55,
                  [](int px, int py) { return mix(YELLOW, WHITE, 0.35, px, py); });
  canvas.fillRect(static_cast<int>(x) - 6, static_cast<int>(base) - 66, static_cast<int>(x) + 6,
                  static_cast<int>(base) - 65, solid(WHITE));
}

// x is the wall's left column and base its bottom row; w and h measure the wall without the roof.
// A RED wall is drawn as bricks, any other colour as upright boards.
struct House {
  int x, base, w, h;
  uint8_t wall;
};

void paintHouse(Canvas& canvas, const House& house) {
  const int left = house.x;
  const int right = house.x + house.w;
  const int wallTop = house.base - house.h;
  // The roof's height follows from the width: a wall 70 wide with its top at row 228 gets its peak
  // at row 198.6.
  const double roofPeak = wallTop - house.w * 0.42;
  // Chimney first; the roof covers its foot.
  const int chimneyX = left + house.w * 2 / 3;
  canvas.fillRect(
      chimneyX, static_cast<int>(roofPeak) + 2, chimneyX + 7, wallTop,
      [](int x, int y) { return mix(RED, DARK_GREY, (x + y) % 5 == 0 ? 1 : 0.2, x, y); });
  canvas.fillRect(chimneyX - 1, static_cast<int>(roofPeak), chimneyX + 8,
                  static_cast<int>(roofPeak) + 2, solid(WHITE));
  paintSmoke(canvas, chimneyX + 4, roofPeak - 6);
  // Bricks have a joint every 4 rows and one every 8 columns, the latter shifted by 4 in every
  // other course. Boards have a joint every 5 columns, counted from the left wall.
  canvas.fillRect(left, wallTop, right, house.base, [&](int x, int y) {
    // Boards or bricks: a line every few rows, darker towards the shadowed left side.
    const bool joint = house.wall == RED
                           ? ((y - wallTop) % 4 == 0 || (x + ((y - wallTop) / 4 % 2) * 4) % 8 == 0)
                           : (x - left) % 5 == 0;
    const uint8_t shade = mix(house.wall, BLACK, x < left + house.w / 4 ? 0.4 : 0.12, x, y);
    return joint ? mix(shade, BLACK, 0.5, x, y) : shade;
  });
  // Snowy roof with an overhang.
  canvas.fillPolygon({{left - 7.0, wallTop + 2.0},
                      {(left + right) / 2.0, roofPeak},
                      {right + 7.0, wallTop + 2.0},
                      {right + 5.0, wallTop + 5.0},
                      {left - 5.0, wallTop + 5.0}},
                     [&](int x, int y) {
                       const double t = (y - roofPeak) / (wallTop + 5 - roofPeak);
                       if (y >= wallTop + 4) return LIGHT_GREY;
                       return mix(WHITE, LIGHT_GREY, x < (left + right) / 2 ? 0.5 * t : 0.15 * t, x,
                                  y);
                     });
  // Lit windows with a warm glow on the snow below, and a door.
  const int windowY = wallTop + house.h / 4;
  const int windowW = 12;
  const int windowH = std::max(10, house.h / 3);
  // The two windows lie at equal distances from the walls. Each is built up in order: a brown
  // block as the frame, the lit pane inside it, the crossing bars, then the snowy sill.
  for (const int wx : {left + house.w / 6, right - house.w / 6 - windowW}) {
    canvas.fillRect(wx - 1, windowY - 1, wx + windowW, windowY + windowH, solid(BROWN));
    canvas.fillRect(wx, windowY, wx + windowW - 1, windowY + windowH - 1, [&](int x, int y) {
      return mix(YELLOW, WHITE, x > wx + windowW / 2 && y < windowY + windowH / 2 ? 0.3 : 0.0, x,
                 y);
    });
    canvas.fillRect(wx + windowW / 2 - 1, windowY, wx + windowW / 2, windowY + windowH - 1,
                    solid(BROWN));
    canvas.fillRect(wx, windowY + windowH / 2, wx + windowW - 1, windowY + windowH / 2,
                    solid(BROWN));
    canvas.fillRect(wx - 2, windowY + windowH, wx + windowW + 1, windowY + windowH + 1,
                    solid(WHITE));
  }
  const int doorX = (left + right) / 2 - 5;
  canvas.fillRect(doorX, house.base - 18, doorX + 10, house.base,
                  [&](int x, int y) { return mix(BROWN, BLACK, x < doorX + 3 ? 0.4 : 0.1, x, y); });
  canvas.set(doorX + 8, house.base - 9, YELLOW);
  // Window light falling on the snow in front.
  canvas.fillEllipse((left + right) / 2.0, house.base + 5, house.w * 0.7, 5, [&](int x, int y) {
    // Leaves the wall and door untinted where the ellipse overlaps them, since it changes nothing
    // but white and light grey.
    const uint8_t under = canvas.get(x, y);
    return under == WHITE || under == LIGHT_GREY ? mix(under, YELLOW, 0.25, x, y) : under;
  });
  // A bank of snow along the foot of the wall.
  canvas.fillEllipse((left + right) / 2.0, house.base + 1, house.w * 0.62, 3.5, solid(WHITE));
}

void paintSnowman(Canvas& canvas) {
  constexpr double CX = 556;
  const auto body = [&](double cy, double r) {
    // A slightly larger blue disc goes under each ball and remains as a thin outline, which sets
    // white snow apart from white snow behind it.
    canvas.fillDisc(CX, cy, r + 1.5, [](int x, int y) { return mix(LIGHT_BLUE, BLUE, 0.7, x, y); });
    canvas.fillDisc(CX, cy, r, [&, cy, r](int x, int y) {
      const double dx = (x - CX) / r;
      const double dy = (y - cy) * PIXEL_ASPECT / r;
      const double shade = std::clamp(0.3 - dx * 0.7 + dy * 0.5, 0.0, 1.0);
      // The first mix serves as a dithered test: where it picks light blue, that is the colour,
      // and elsewhere the second mix chooses between white and light grey. At a shade of 0.65 the
      // shares are 0.28 and 0.44.
      return shade < 0.45 ? WHITE
             : mix(LIGHT_GREY, LIGHT_BLUE, (shade - 0.45) * 1.4, x, y) == LIGHT_BLUE
                 ? LIGHT_BLUE
                 : mix(WHITE, LIGHT_GREY, (shade - 0.45) * 2.2, x, y);
    });
  };
  // Shadow on the snow.
  canvas.fillEllipse(CX - 14, 332, 44, 6,
                     [&](int x, int y) { return mix(canvas.get(x, y), LIGHT_BLUE, 0.5, x, y); });
  // The shadow is already down, and the balls go from the bottom up, so a higher one's outline
  // lies over the one below.
  body(312, 34);
  body(268, 26);
  body(232, 19);
  // Stick arms.
  canvas.line(CX - 22, 262, CX - 52, 244, BROWN);
  // Each arm is drawn twice, one row apart, to make it thicker than its twig.
  canvas.line(CX - 22, 263, CX - 52, 245, BROWN);
  canvas.line(CX - 44, 249, CX - 50, 238, BROWN);
  canvas.line(CX + 22, 262, CX + 50, 250, BROWN);
  canvas.line(CX + 22, 263, CX + 50, 251, BROWN);
  canvas.line(CX + 42, 254, CX + 51, 244, BROWN);
  // Hat.
  canvas.fillRect(static_cast<int>(CX) - 22, 218, static_cast<int>(CX) + 22, 221, solid(BLACK));
  canvas.fillRect(static_cast<int>(CX) - 14, 194, static_cast<int>(CX) + 14, 218,
                  [](int x, int y) { return mix(BLACK, DARK_GREY, x % 7 == 0 ? 0.6 : 0.0, x, y); });
  canvas.fillRect(static_cast<int>(CX) - 14, 212, static_cast<int>(CX) + 14, 216, solid(RED));
  canvas.fillRect(static_cast<int>(CX) + 6, 205, static_cast<int>(CX) + 10, 211,
                  solid(LIGHT_GREEN));
  // Face: coal eyes, a carrot nose, a smile of coal.
  canvas.fillDisc(CX - 7, 229, 2.2, solid(BLACK));
  canvas.fillDisc(CX + 7, 229, 2.2, solid(BLACK));
  canvas.fillPolygon({{CX, 233}, {CX + 16, 236}, {CX, 238}},
                     [](int x, int y) { return mix(RED, YELLOW, 0.45, x, y); });
  for (int i = -3; i <= 3; ++i)
    canvas.fillDisc(CX + i * 3.5, 242 + 0.25 * i * i, 1.0, solid(BLACK));
  // Scarf.
  canvas.fillEllipse(CX, 250, 21, 3.5,
                     [](int x, int) { return (x / 4) % 2 == 0 ? RED : LIGHT_RED; });
  // The head ends near row 246 and the middle ball starts near row 249, so the scarf's band around
  // row 250 hides the join. This is its loose end, striped by rows where the band is striped by
  // columns.
  canvas.fillRect(static_cast<int>(CX) + 8, 250, static_cast<int>(CX) + 14, 272,
                  [](int, int y) { return (y / 4) % 2 == 0 ? RED : LIGHT_RED; });
  // Coal buttons.
  for (const double by : {262.0, 274.0, 298.0, 314.0})
    canvas.fillDisc(CX + 1, by, 2.3, solid(BLACK));
}

void paintFootprints(Canvas& canvas) {
  for (int i = 0; i < 16; ++i) {
    const double t = i / 15.0;
    const double x = 386 + t * 110 + (i % 2 ? 4 : -4);
    // The square makes the steps longer towards the viewer: the first print is 0.2 rows above the
    // second, and the last two are 6.4 rows apart.
    const double y = 286 + t * t * 50;
    canvas.fillEllipse(x, y, 2.5, 1.0, [&](int px, int py) {
      return mix(canvas.get(px, py), LIGHT_BLUE, 0.7, px, py);
    });
  }
}

}  // namespace

IndexPage paintChristmasNight() {
  Canvas canvas;
  paintSky(canvas);
  paintStars(canvas);
  paintMoon(canvas);
  paintHills(canvas);
  paintPine(canvas, 256, 196, 266, 20, 4);
  paintPine(canvas, 232, 214, 270, 15, 3);
  paintPine(canvas, 630, 180, 262, 22, 4);
  // The near ridge lies at about row 285 here, so paintForeground later buries the trunk of this
  // pine.
  paintPine(canvas, 604, 150, 292, 34, 5);
  paintPine(canvas, 498, 206, 262, 15, 3);
  paintHouse(canvas, {292, 268, 70, 40, RED});
  paintHouse(canvas, {398, 260, 56, 34, BROWN});
  // Follows the middle ridge, which paintHills has painted by now.
  paintFence(canvas, 214, 286, midRidge);
  paintLamp(canvas, 376, 268);
  paintForeground(canvas);
  paintFootprints(canvas);
  // Stands on the near snow, as do the presents and the snowman, so all three come after
  // paintForeground.
  paintChristmasTree(canvas);
  paintPresents(canvas);
  paintSnowman(canvas);
  return canvas.page();
}

// Pixels left in TREE_BACKGROUND are the ones paintIcon treats as transparent. A part of the tree
// painted in that colour would become a hole in the icon.
IndexPage paintTreeAlone() {
  Canvas canvas;
  // The tree draws its garlands and baubles only over its own branches, so on this colour,
  // which it never uses, it comes out exactly as over the night sky.
  canvas.fillRect(0, 0, PAGE_WIDTH - 1, PAGE_HEIGHT - 1, solid(TREE_BACKGROUND));
  paintChristmasTree(canvas);
  return canvas.page();
}

}  // namespace xmas::painter
