// Draws the package pictures of the data file: one JPEG outline a package kind
// and pin count of the package table, seen from above, pin 1 marked.
//
//   pkgdraw <output folder>
// writes pkg_<item>.jpg for every picture item and items.txt, the item list
// for the data-file packer.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "catalogue/packages.h"

namespace {

using fennick::PinInfoData;
using fennick::PkgKindName;

constexpr int kWidth = 240;
constexpr int kHeight = 180;

struct Rgb {
    unsigned char r, g, b;
};
constexpr Rgb kPaper{255, 255, 255};
constexpr Rgb kBody{48, 48, 52};
constexpr Rgb kLead{190, 190, 196};
constexpr Rgb kMark{235, 235, 235};
constexpr Rgb kBall{200, 170, 90};

class Canvas {
public:
    Canvas() : px_(kWidth * kHeight, kPaper) {}

    void Rect(double x0, double y0, double x1, double y1, Rgb c) {
        const int ax = std::clamp(static_cast<int>(std::lround(std::min(x0, x1))), 0, kWidth);
        const int bx = std::clamp(static_cast<int>(std::lround(std::max(x0, x1))), 0, kWidth);
        const int ay = std::clamp(static_cast<int>(std::lround(std::min(y0, y1))), 0, kHeight);
        const int by = std::clamp(static_cast<int>(std::lround(std::max(y0, y1))), 0, kHeight);
        for (int y = ay; y < by; ++y)
            for (int x = ax; x < bx; ++x) px_[static_cast<std::size_t>(y * kWidth + x)] = c;
    }

    void Disc(double cx, double cy, double r, Rgb c) {
        for (int y = std::max(0, static_cast<int>(cy - r)); y <= std::min(kHeight - 1, static_cast<int>(cy + r)); ++y)
            for (int x = std::max(0, static_cast<int>(cx - r)); x <= std::min(kWidth - 1, static_cast<int>(cx + r));
                 ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    px_[static_cast<std::size_t>(y * kWidth + x)] = c;
    }

    bool WriteJpeg(const std::string& path) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr jerr{};
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, f);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 85, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        std::vector<unsigned char> row(kWidth * 3);
        while (cinfo.next_scanline < cinfo.image_height) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb& c = px_[static_cast<std::size_t>(cinfo.next_scanline * kWidth + x)];
                row[static_cast<std::size_t>(3 * x)] = c.r;
                row[static_cast<std::size_t>(3 * x + 1)] = c.g;
                row[static_cast<std::size_t>(3 * x + 2)] = c.b;
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        return std::fclose(f) == 0;
    }

private:
    std::vector<Rgb> px_;
};

enum class Shape { DualInLine, DualGullWing, DualEnds, Quad, DualNoLead, QuadNoLead, Array, ThreeLead };

Shape ShapeOf(std::string_view kind) {
    auto in = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), kind) != names.end();
    };
    if (in({"DIP", "SDIP", "EDIP", "CIC"})) return Shape::DualInLine;
    if (in({"TSOP", "sTSOP", "TSOPII"})) return Shape::DualEnds;
    if (in({"PLCC", "QFP", "TQFP", "VQFP", "PQFP", "LQFP", "LCC"})) return Shape::Quad;
    if (in({"QFN", "WQFN", "MLF", "LAP"})) return Shape::QuadNoLead;
    if (in({"DFN", "WSON", "USON", "UDFN", "VDFN", "TDFN", "WDFN", "XSON", "CASON", "MLP"})) return Shape::DualNoLead;
    if (in({"BGA", "TFBGA", "WFBGA", "dBGA", "EBGA", "WLCSP", "MAP", "SCM"})) return Shape::Array;
    if (in({"TO-92.", "PR-35."})) return Shape::ThreeLead;
    return Shape::DualGullWing;  // SOP, SOIC, SSOP, TSSOP, MSOP, VSOP, VVSOP, SOJ, SOT23-
}

// Leads along one edge: count leads spread over [a, b], each of width w.
template <typename F>
void Along(int count, double a, double b, F&& lead) {
    if (count <= 0) return;
    const double step = (b - a) / count;
    for (int i = 0; i < count; ++i) lead(a + step * (i + 0.5), step * 0.55);
}

void Draw(Canvas& c, Shape shape, int pins, bool eightPinSmall) {
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    switch (shape) {
        case Shape::DualInLine:
        case Shape::DualGullWing: {
            const int side = std::max(1, pins / 2);
            const double len = std::min(200.0, 22.0 + side * (shape == Shape::DualInLine ? 9.0 : 7.0));
            const double h = shape == Shape::DualInLine ? 70 : 50;
            const double lead = shape == Shape::DualInLine ? 18 : 14;
            const double x0 = cx - len / 2, x1 = cx + len / 2, y0 = cy - h / 2, y1 = cy + h / 2;
            // Pin 1 at the lower left, counting anticlockwise.
            Along(side, x0 + 6, x1 - 6,
                  [&](double x, double w) { c.Rect(x - w / 2, y1, x + w / 2, y1 + lead, kLead); });
            Along(side, x0 + 6, x1 - 6,
                  [&](double x, double w) { c.Rect(x - w / 2, y0 - lead, x + w / 2, y0, kLead); });
            c.Rect(x0, y0, x1, y1, kBody);
            if (shape == Shape::DualInLine) c.Disc(x0, cy, 9, kPaper);
            c.Disc(x0 + 12, y1 - 10, eightPinSmall ? 3 : 4, kMark);
            break;
        }
        case Shape::DualEnds: {
            const int side = std::max(1, pins / 2);
            const double h = std::min(150.0, 10.0 + side * 4.5), w = 110;
            const double x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2;
            Along(side, y0 + 3, y1 - 3, [&](double y, double t) { c.Rect(x0 - 14, y - t / 2, x0, y + t / 2, kLead); });
            Along(side, y0 + 3, y1 - 3, [&](double y, double t) { c.Rect(x1, y - t / 2, x1 + 14, y + t / 2, kLead); });
            c.Rect(x0, y0, x1, y1, kBody);
            c.Disc(x0 + 10, y0 + 10, 4, kMark);
            break;
        }
        case Shape::Quad:
        case Shape::QuadNoLead: {
            const int side = std::max(1, pins / 4);
            const double s = std::min(130.0, 30.0 + side * 5.0);
            const double x0 = cx - s / 2, x1 = cx + s / 2, y0 = cy - s / 2, y1 = cy + s / 2;
            const bool leads = shape == Shape::Quad;
            const double out = leads ? 12 : 0, in = leads ? 0 : 8;
            c.Rect(x0, y0, x1, y1, kBody);
            Along(side, x0 + 5, x1 - 5, [&](double x, double t) {
                c.Rect(x - t / 2, y1 - in, x + t / 2, y1 + out, kLead);
                c.Rect(x - t / 2, y0 - out, x + t / 2, y0 + in, kLead);
            });
            Along(side, y0 + 5, y1 - 5, [&](double y, double t) {
                c.Rect(x0 - out, y - t / 2, x0 + in, y + t / 2, kLead);
                c.Rect(x1 - in, y - t / 2, x1 + out, y + t / 2, kLead);
            });
            c.Disc(x0 + 16, y0 + 16, 4, kMark);
            break;
        }
        case Shape::DualNoLead: {
            const int side = std::max(1, pins / 2);
            const double w = 90, h = std::min(140.0, 30.0 + side * 9.0);
            const double x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2;
            c.Rect(x0, y0, x1, y1, kBody);
            Along(side, y0 + 4, y1 - 4, [&](double y, double t) {
                c.Rect(x0, y - t / 2, x0 + 14, y + t / 2, kLead);
                c.Rect(x1 - 14, y - t / 2, x1, y + t / 2, kLead);
            });
            c.Disc(x0 + 24, y0 + 10, 4, kMark);
            break;
        }
        case Shape::Array: {
            const int n = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(pins)))));
            const double s = std::min(150.0, 30.0 + n * 14.0);
            const double x0 = cx - s / 2, y0 = cy - s / 2;
            c.Rect(x0, y0, x0 + s, y0 + s, kBody);
            const double step = (s - 16) / n;
            int placed = 0;
            for (int r = 0; r < n && placed < pins; ++r)
                for (int k = 0; k < n && placed < pins; ++k, ++placed)
                    c.Disc(x0 + 8 + step * (k + 0.5), y0 + 8 + step * (r + 0.5), std::max(1.5, step * 0.3), kBall);
            c.Rect(x0, y0, x0 + 10, y0 + 10, kMark);
            break;
        }
        case Shape::ThreeLead: {
            c.Disc(cx, cy - 10, 45, kBody);
            c.Rect(cx - 50, cy + 5, cx + 50, cy + 40, kPaper);
            for (int i = -1; i <= 1; ++i) c.Rect(cx + i * 25 - 3, cy + 5, cx + i * 25 + 3, cy + 75, kLead);
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pkgdraw <output folder>\n");
        return 1;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::set<int> done;
    std::string list = "# Package pictures, drawn by pkgdraw.\n";
    for (const auto& row : PinInfoData) {
        if (row.PicItem < 0 || row.PinCount <= 0 || !done.insert(row.PicItem).second) continue;
        Canvas c;
        Draw(c, ShapeOf(PkgKindName(row.PkgKind)), row.PinCount, row.PinCount <= 8);
        const std::string name = "pkg_" + std::to_string(row.PicItem) + ".jpg";
        if (!c.WriteJpeg((out / name).string())) {
            std::fprintf(stderr, "pkgdraw: cannot write %s\n", (out / name).c_str());
            return 1;
        }
        list += std::to_string(row.PicItem) + " " + name + "\n";
    }
    std::FILE* f = std::fopen((out / "items.txt").c_str(), "w");
    if (!f || std::fputs(list.c_str(), f) < 0 || std::fclose(f) != 0) {
        std::fprintf(stderr, "pkgdraw: cannot write the item list\n");
        return 1;
    }
    return 0;
}
