// Contact sheet: every image of the data on one PNG, for review.
//
// Each image is fitted into a cell (aspect kept) over a checkerboard, so
// transparent parts show, with its file name under it. The sheet is written
// through the same image writer as the data itself.
#include "content/content.h"

#include <algorithm>

namespace content {

bool writeSheet(const Review& review, const std::string& path, std::string& error) {
    const int cell = 200, thumb = 176, cols = 10;
    int n = (int)review.images.size();
    int rows = (n + cols - 1) / cols;
    Canvas sheet(cols * cell, std::max(1, rows) * cell, rgb(0x3A3F47));
    for (int i = 0; i < n; i++) {
        const auto& [name, img] = review.images[i];
        int cx = (i % cols) * cell, cy = (i / cols) * cell;
        float s = std::min((float)thumb / img.w, 150.0f / img.h);
        int w = std::max(1, (int)(img.w * s)), h = std::max(1, (int)(img.h * s));
        int x0 = cx + (cell - w) / 2, y0 = cy + 8 + (150 - h) / 2;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                sheet.blend(x0 + x, y0 + y, ((x / 8 + y / 8) % 2) ? grey(0.8f) : grey(0.6f));
        sheet.draw(img, x0, y0, w, h);
        drawTextCentred(sheet, kSans, 13, name, cx + cell / 2.0f, cy + 180, grey(0.95f));
    }
    Output out;
    size_t slash = path.find_last_of('/');
    out.dir = slash == std::string::npos ? "." : path.substr(0, slash);
    saveImage(out, slash == std::string::npos ? path : path.substr(slash + 1), sheet, false, 3);
    error = out.error;
    return out.ok();
}

} // namespace content
