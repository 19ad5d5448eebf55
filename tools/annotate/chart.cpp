#include "annotate/chart.h"

#include <cstdio>
#include <cstdlib>

static bool validUtf8(const std::string& t) {
    for (size_t i = 0; i < t.size();) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) return false;
        for (int k = 1; k <= extra; ++k)
            if (i + size_t(k) >= t.size() || (static_cast<unsigned char>(t[i + k]) >> 6) != 2) return false;
        i += size_t(extra) + 1;
    }
    return true;
}

// Text for SVG: valid UTF-8 as it stands, anything else read as Latin-1; XML's specials escaped.
static std::string svgText(const std::string& text) {
    std::string utf8;
    const bool valid = validUtf8(text);
    for (unsigned char c : text) {
        if (!valid && c >= 0x80) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
            continue;
        }
        switch (c) {
        case '&': utf8 += "&amp;"; break;
        case '<': utf8 += "&lt;"; break;
        case '>': utf8 += "&gt;"; break;
        case '"': utf8 += "&quot;"; break;
        default:
            if (c >= 0x20 || c == '\t') utf8 += char(c);
        }
    }
    return utf8;
}

std::string chartSvg(const std::string& white, const std::string& black, const std::string& result,
                     const std::vector<ChartPoint>& points) {
    const double width = 800, height = 360, left = 50, right = 20, top = 50, bottom = 40;
    const double plotW = width - left - right, plotH = height - top - bottom;
    const size_t n = points.size();
    auto x = [&](size_t i) { return left + (n > 1 ? plotW * double(i) / double(n - 1) : plotW / 2); };
    auto y = [&](double pawns) { return top + plotH * (10.0 - pawns) / 20.0; };
    char buf[512];
    std::string svg;
    std::snprintf(buf, sizeof buf,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                  "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\">\n",
                  width, height, width, height);
    svg += buf;
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    // Black's half darker, white's lighter: the curve shows who stands better.
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#f4f4f4\" stroke=\"#999999\"/>\n"
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#d8d8d8\"/>\n",
                  left, top, plotW, plotH / 2, left, top + plotH / 2, plotW, plotH / 2);
    svg += buf;
    for (int pawns : {10, 5, 0, -5, -10}) {
        std::snprintf(buf, sizeof buf,
                      "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1\"/>\n"
                      "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"end\">%s%d</text>\n",
                      left, y(pawns), left + plotW, y(pawns), pawns == 0 ? "#666666" : "#bbbbbb",
                      left - 6, y(pawns) + 4, pawns > 0 ? "+" : "", pawns);
        svg += buf;
    }
    // Move numbers along the bottom: every five moves in a short game, every ten in a long one.
    const int every = n > 60 ? 10 : 5;
    for (size_t i = 0; i < n; ++i) {
        const std::string& label = points[i].label;
        const size_t dot = label.find('.');
        if (dot == std::string::npos || label.compare(dot, 3, "...") == 0) continue;
        const int number = std::atoi(label.c_str());
        if (number % every != 0) continue;
        std::snprintf(buf, sizeof buf,
                      "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"middle\">%d</text>\n",
                      x(i), top + plotH + 16, number);
        svg += buf;
    }
    std::snprintf(buf, sizeof buf,
                  "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"middle\">move</text>\n",
                  left + plotW / 2, height - 6);
    svg += buf;
    if (n > 0) {
        std::string area = "<polygon fill=\"#7a7a7a\" fill-opacity=\"0.35\" points=\"";
        std::snprintf(buf, sizeof buf, "%.1f,%.1f ", x(0), y(0));
        area += buf;
        std::string line = "<polyline fill=\"none\" stroke=\"#1f4e9c\" stroke-width=\"2\" points=\"";
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "%.1f,%.1f ", x(i), y(points[i].pawns));
            area += buf;
            line += buf;
        }
        std::snprintf(buf, sizeof buf, "%.1f,%.1f", x(n - 1), y(0));
        area += buf;
        svg += area + "\"/>\n" + line + "\"/>\n";
    }
    static const char* const Colours[] = {"", "#e0b000", "#f07000", "#d00000"};
    static const char* const Names[] = {"", "inaccuracy", "mistake", "blunder"};
    for (size_t i = 0; i < n; ++i) {
        const Mark m = points[i].mark;
        if (m == MARK_NONE) continue;
        std::snprintf(buf, sizeof buf,
                      "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%d\" fill=\"%s\" stroke=\"#000000\"><title>",
                      x(i), y(points[i].pawns), 3 + int(m), Colours[m]);
        svg += buf;
        svg += svgText(points[i].label) + " (" + Names[m] + ")</title></circle>\n";
    }
    const std::string title = svgText(white) + " \u2013 " + svgText(black) + "   " + svgText(result);
    std::snprintf(buf, sizeof buf, "<text x=\"%.1f\" y=\"22\" font-size=\"16\" font-weight=\"bold\">",
                  left);
    svg += buf;
    svg += title + "</text>\n";
    // The key to the marks.
    double kx = left;
    for (int m = MARK_INACCURACY; m <= MARK_BLUNDER; ++m) {
        std::snprintf(buf, sizeof buf,
                      "<circle cx=\"%.1f\" cy=\"38\" r=\"%d\" fill=\"%s\" stroke=\"#000000\"/>"
                      "<text x=\"%.1f\" y=\"42\" font-size=\"12\">%s</text>\n",
                      kx + 6, 3 + m, Colours[m], kx + 14, Names[m]);
        svg += buf;
        kx += 100;
    }
    svg += "</svg>\n";
    return svg;
}
