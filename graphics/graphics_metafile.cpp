/*
 * Builds a Windows metafile in memory, WMF or EMF as chosen at construction, by appending
 * little-endian records to one byte buffer. The constructor writes the mapping mode, window origin
 * and extents first. Pen and brush setters only record what is wanted; line, shape and fill calls
 * run select_objects, which emits create, select and delete records only when the wanted object
 * differs from the selected one. Drawn points widen a running bounding box, and counters track
 * records, the largest WMF record and the object table length. wmf_bytes or emf_bytes then wraps
 * the buffer in that format's header and end record.
 */
#include "graphics/graphics_metafile.h"

#include <algorithm>

using platform::Colour;
using platform::Point;
using platform::Rect;

namespace {

// Record numbers of the two formats.
constexpr std::uint16_t kWmfSetWindowOrg = 0x020B;
constexpr std::uint16_t kWmfSetWindowExt = 0x020C;
constexpr std::uint16_t kWmfSetMapMode = 0x0103;
constexpr std::uint16_t kWmfCreatePen = 0x02FA;
constexpr std::uint16_t kWmfCreateBrush = 0x02FC;
constexpr std::uint16_t kWmfSelectObject = 0x012D;
constexpr std::uint16_t kWmfDeleteObject = 0x01F0;
constexpr std::uint16_t kWmfPolyline = 0x0325;
constexpr std::uint16_t kWmfPolygon = 0x0324;
constexpr std::uint16_t kWmfEllipse = 0x0418;
constexpr std::uint16_t kWmfSetPixel = 0x041F;
constexpr std::uint16_t kWmfMoveTo = 0x0214;
constexpr std::uint16_t kWmfLineTo = 0x0213;
constexpr std::uint16_t kWmfRectangle = 0x041B;

constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrSetWindowExt = 9;
constexpr std::uint32_t kEmrSetWindowOrg = 10;
constexpr std::uint32_t kEmrSetViewportExt = 11;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmrSetPixel = 15;
constexpr std::uint32_t kEmrSetMapMode = 17;
constexpr std::uint32_t kEmrMoveTo = 27;
constexpr std::uint32_t kEmrSelectObject = 37;
constexpr std::uint32_t kEmrCreatePen = 38;
constexpr std::uint32_t kEmrCreateBrush = 39;
constexpr std::uint32_t kEmrDeleteObject = 40;
constexpr std::uint32_t kEmrEllipse = 42;
constexpr std::uint32_t kEmrRectangle = 43;
constexpr std::uint32_t kEmrLineTo = 54;
constexpr std::uint32_t kEmrPolygon16 = 86;
constexpr std::uint32_t kEmrPolyline16 = 87;
// Values written into the mapping-mode, pen and brush records; pen_style also returns kPenNull for
// LineStyle::none.
constexpr int kMapAnisotropic = 8;
constexpr int kPenNull = 5;
constexpr int kBrushSolid = 0;
constexpr int kBrushNull = 1;

// Low byte first, and bits above 16 are dropped: 0x12345 writes 0x45 then 0x23.
void graphics_metafile_put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
// Low half first, giving four little-endian bytes.
void graphics_metafile_put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    graphics_metafile_put16(b, v & 0xFFFF);
    graphics_metafile_put16(b, v >> 16);
}
// Red in the low byte, green next, blue third, top byte zero: red 255 with blue 255 gives
// 0x00FF00FF.
std::uint32_t colorref(Colour c) {
    return c.red | (static_cast<std::uint32_t>(c.green) << 8) |
           (static_cast<std::uint32_t>(c.blue) << 16);
}
// WMF coordinates are 16-bit, so out-of-range values are pinned to an edge instead of wrapping:
// 40000 becomes 32767.
std::int32_t clamp16(int v) {
    return std::clamp(v, -32768, 32767);
}

// Solid and any style not listed fall to 0.
int pen_style(platform::LineStyle s) {
    switch (s) {
        case platform::LineStyle::dash:
            return 1;
        case platform::LineStyle::dot:
            return 2;
        case platform::LineStyle::dash_dot:
            return 3;
        case platform::LineStyle::dash_dot_dot:
            return 4;
        case platform::LineStyle::none:
            return kPenNull;
        default:
            return 0;
    }
}

}  // namespace

// WMF parameters run in reverse of the EMF fields, extent y before x; origin serves for both x and
// y. Only EMF also gets a viewport extent of width by height.
MetafileDevice::MetafileDevice(Format format, int width, int height, int origin, int extent_x,
                               int extent_y)
    : format_(format), width_(width), height_(height) {
    if (format_ == Format::wmf) {
        record(kWmfSetMapMode, 0, {kMapAnisotropic}, {});
        record(kWmfSetWindowOrg, 0, {origin, origin}, {});
        record(kWmfSetWindowExt, 0, {extent_y, extent_x}, {});
    } else {
        std::vector<std::uint8_t> body;
        graphics_metafile_put32(body, kMapAnisotropic);
        record(0, kEmrSetMapMode, {}, body);
        body.clear();
        graphics_metafile_put32(body, static_cast<std::uint32_t>(origin));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(origin));
        record(0, kEmrSetWindowOrg, {}, body);
        body.clear();
        graphics_metafile_put32(body, static_cast<std::uint32_t>(extent_x));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(extent_y));
        record(0, kEmrSetWindowExt, {}, body);
        body.clear();
        graphics_metafile_put32(body, static_cast<std::uint32_t>(width));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(height));
        record(0, kEmrSetViewportExt, {}, body);
    }
}

// Only the arguments for the chosen format are read. A WMF record is its size in 16-bit words (3
// for size and function, plus one per parameter), the function, then each parameter cut to 16
// bits: move_to's two parameters make 5 words, 10 bytes. An EMF record is type, byte size (8 plus
// body), then body.
void MetafileDevice::record(std::uint16_t wmf_function, std::uint32_t emf_type,
                            const std::vector<std::int32_t>& wmf_params,
                            const std::vector<std::uint8_t>& emf_body) {
    ++record_count_;
    if (format_ == Format::wmf) {
        const auto words = static_cast<std::uint32_t>(3 + wmf_params.size());
        graphics_metafile_put32(records_, words);
        graphics_metafile_put16(records_, wmf_function);
        for (std::int32_t p : wmf_params)
            graphics_metafile_put16(records_, static_cast<std::uint32_t>(p) & 0xFFFF);
        // Kept for the WMF header's largest-record field.
        largest_record_words_ = std::max(largest_record_words_, words);
    } else {
        graphics_metafile_put32(records_, emf_type);
        graphics_metafile_put32(records_, static_cast<std::uint32_t>(8 + emf_body.size()));
        records_.insert(records_.end(), emf_body.begin(), emf_body.end());
    }
}

// The lowest free slot of the object table (the player numbers objects the same way); EMF
// handles start at 1, kSlotOutputValue being the file itself.
int MetafileDevice::new_object_index() {
    const std::size_t first = format_ == Format::emf ? 1 : 0;
    for (std::size_t i = first; i < objects_.size(); ++i) {
        if (!objects_[i]) {
            objects_[i] = true;
            return static_cast<int>(i);
        }
    }
    // For EMF with an empty table, slot 0 is filled in as taken so the pushed entry lands at index
    // 1; the first WMF object gets 0.
    if (objects_.size() < first) objects_.resize(first, true);
    objects_.push_back(true);
    // Only grows when the table grows, since freed slots are reused first; both headers report it.
    max_objects_ = std::max(max_objects_, static_cast<int>(objects_.size()));
    return static_cast<int>(objects_.size()) - 1;
}

// The new object takes a fresh slot while the old one is still marked taken, is selected, and only
// then is the old one deleted and freed, so the two never share an index. A pen and a brush are
// created on first use even when the wanted spec equals the default selected one.
void MetafileDevice::select_objects() {
    std::vector<std::uint8_t> body;
    if (pen_slot_ < 0 || !(wanted_pen_ == selected_pen_)) {
        const int slot = new_object_index();
        const std::uint32_t c = colorref(wanted_pen_.colour);
        if (format_ == Format::wmf) {
            // Style, width, a zero, then the colour split into its low and high 16-bit words.
            record(kWmfCreatePen, 0,
                   {wanted_pen_.style, wanted_pen_.width, 0, static_cast<std::int32_t>(c & 0xFFFF),
                    static_cast<std::int32_t>(c >> 16)},
                   {});
            record(kWmfSelectObject, 0, {slot}, {});
            if (pen_slot_ >= 0) record(kWmfDeleteObject, 0, {pen_slot_}, {});
        } else {
            graphics_metafile_put32(body, static_cast<std::uint32_t>(slot));
            graphics_metafile_put32(body, static_cast<std::uint32_t>(wanted_pen_.style));
            graphics_metafile_put32(body, static_cast<std::uint32_t>(wanted_pen_.width));
            graphics_metafile_put32(body, 0);
            graphics_metafile_put32(body, c);
            record(0, kEmrCreatePen, {}, body);
            body.clear();
            graphics_metafile_put32(body, static_cast<std::uint32_t>(slot));
            record(0, kEmrSelectObject, {}, body);
            body.clear();
            if (pen_slot_ >= 0) {
                graphics_metafile_put32(body, static_cast<std::uint32_t>(pen_slot_));
                record(0, kEmrDeleteObject, {}, body);
                body.clear();
            }
        }
        // Freed after its delete record, so the next object created can reuse this slot.
        if (pen_slot_ >= 0) objects_[static_cast<std::size_t>(pen_slot_)] = false;
        pen_slot_ = slot;
        selected_pen_ = wanted_pen_;
    }
    if (brush_slot_ < 0 || !(wanted_brush_ == selected_brush_)) {
        const int slot = new_object_index();
        // A null brush is written with colour 0 and style kBrushNull.
        const std::uint32_t c = wanted_brush_.null ? 0 : colorref(wanted_brush_.colour);
        const int style = wanted_brush_.null ? kBrushNull : kBrushSolid;
        if (format_ == Format::wmf) {
            record(kWmfCreateBrush, 0,
                   {style, static_cast<std::int32_t>(c & 0xFFFF),
                    static_cast<std::int32_t>(c >> 16), 0},
                   {});
            record(kWmfSelectObject, 0, {slot}, {});
            if (brush_slot_ >= 0) record(kWmfDeleteObject, 0, {brush_slot_}, {});
        } else {
            graphics_metafile_put32(body, static_cast<std::uint32_t>(slot));
            graphics_metafile_put32(body, static_cast<std::uint32_t>(style));
            graphics_metafile_put32(body, c);
            graphics_metafile_put32(body, 0);
            record(0, kEmrCreateBrush, {}, body);
            body.clear();
            graphics_metafile_put32(body, static_cast<std::uint32_t>(slot));
            record(0, kEmrSelectObject, {}, body);
            body.clear();
            if (brush_slot_ >= 0) {
                graphics_metafile_put32(body, static_cast<std::uint32_t>(brush_slot_));
                record(0, kEmrDeleteObject, {}, body);
            }
        }
        if (brush_slot_ >= 0) objects_[static_cast<std::size_t>(brush_slot_)] = false;
        brush_slot_ = slot;
        selected_brush_ = wanted_brush_;
    }
}

// The first point sets all four edges and later points widen them; only emf_bytes reads the
// result.
void MetafileDevice::bounds(Point p) {
    if (!have_bounds_) {
        bounds_ = {p.x, p.y, p.x, p.y};
        have_bounds_ = true;
        return;
    }
    bounds_.left = std::min(bounds_.left, p.x);
    bounds_.top = std::min(bounds_.top, p.y);
    bounds_.right = std::max(bounds_.right, p.x);
    bounds_.bottom = std::max(bounds_.bottom, p.y);
}

// Nothing is written here; repeated changes between drawings cost no records until a drawing call
// runs select_objects. Width is held to 0..32767.
void MetafileDevice::set_pen(Colour colour, platform::LineStyle style, int width) {
    wanted_pen_ = {colour, pen_style(style), std::clamp(width, 0, 32767)};
}

void MetafileDevice::set_brush(Colour colour) {
    wanted_brush_ = {false, colour};
}

void MetafileDevice::set_null_brush() {
    wanted_brush_ = {true, {}};
}

// Changes the current position only: no objects are selected and the bounds are not widened.
void MetafileDevice::move_to(Point p) {
    if (format_ == Format::wmf) {
        record(kWmfMoveTo, 0, {clamp16(p.y), clamp16(p.x)}, {});
    } else {
        std::vector<std::uint8_t> body;
        graphics_metafile_put32(body, static_cast<std::uint32_t>(p.x));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(p.y));
        record(0, kEmrMoveTo, {}, body);
    }
}

// Only the end point widens the bounds; the start is whatever move_to or an earlier line set.
void MetafileDevice::line_to(Point p) {
    select_objects();
    bounds(p);
    if (format_ == Format::wmf) {
        record(kWmfLineTo, 0, {clamp16(p.y), clamp16(p.x)}, {});
    } else {
        std::vector<std::uint8_t> body;
        graphics_metafile_put32(body, static_cast<std::uint32_t>(p.x));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(p.y));
        record(0, kEmrLineTo, {}, body);
    }
}

// Fewer than two points draw nothing. Open lines are split into records of at most kMaxPoints,
// each starting at the last point of the one before so no segment is lost: with 10000 points the
// first record holds points 0 to 7999, and the second starts at 7999 and holds the remaining 2001.
void MetafileDevice::poly(bool closed, std::span<const Point> points) {
    if (points.size() < 2) return;
    select_objects();
    // One record holds at most this many points in either format.
    constexpr std::size_t kMaxPoints = 8000;
    for (std::size_t start = 0; start + 1 < points.size(); start += kMaxPoints - 1) {
        const std::size_t n = std::min(kMaxPoints, points.size() - start);
        const std::span<const Point> part = points.subspan(start, n);
        // box covers this record only and goes into the EMF record; bounds() widens the box for
        // the whole file.
        Rect box{part[0].x, part[0].y, part[0].x, part[0].y};
        for (const Point& p : part) {
            bounds(p);
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
        if (format_ == Format::wmf) {
            // Point count, then clamped pairs with x first, unlike the y-before-x order of move_to
            // and line_to.
            std::vector<std::int32_t> params = {static_cast<std::int32_t>(n)};
            for (const Point& p : part) {
                params.push_back(clamp16(p.x));
                params.push_back(clamp16(p.y));
            }
            record(closed ? kWmfPolygon : kWmfPolyline, 0, params, {});
        } else {
            std::vector<std::uint8_t> body;
            graphics_metafile_put32(body, static_cast<std::uint32_t>(box.left));
            graphics_metafile_put32(body, static_cast<std::uint32_t>(box.top));
            graphics_metafile_put32(body, static_cast<std::uint32_t>(box.right));
            graphics_metafile_put32(body, static_cast<std::uint32_t>(box.bottom));
            // The 16-bit EMF variant: the box and count as 32-bit fields, then each point clamped
            // to 16 bits.
            graphics_metafile_put32(body, static_cast<std::uint32_t>(n));
            for (const Point& p : part) {
                graphics_metafile_put16(body, static_cast<std::uint32_t>(clamp16(p.x)) & 0xFFFF);
                graphics_metafile_put16(body, static_cast<std::uint32_t>(clamp16(p.y)) & 0xFFFF);
            }
            record(0, closed ? kEmrPolygon16 : kEmrPolyline16, {}, body);
        }
        if (closed) break;  // a polygon is one record; longer ones are cut at the limit
    }
}

void MetafileDevice::polyline(std::span<const Point> points) {
    poly(false, points);
}

void MetafileDevice::polygon(std::span<const Point> points) {
    poly(true, points);
}

// WMF takes the rectangle bottom first, reversed; EMF gets right and bottom one less than given.
void MetafileDevice::ellipse(Rect r) {
    select_objects();
    bounds({r.left, r.top});
    bounds({r.right, r.bottom});
    if (format_ == Format::wmf) {
        record(kWmfEllipse, 0,
               {clamp16(r.bottom), clamp16(r.right), clamp16(r.top), clamp16(r.left)}, {});
    } else {
        std::vector<std::uint8_t> body;
        graphics_metafile_put32(body, static_cast<std::uint32_t>(r.left));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(r.top));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(r.right - 1));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(r.bottom - 1));
        record(0, kEmrEllipse, {}, body);
    }
}

void MetafileDevice::set_pixel(Point p, Colour colour) {
    bounds(p);
    const std::uint32_t c = colorref(colour);
    if (format_ == Format::wmf) {
        record(kWmfSetPixel, 0,
               {static_cast<std::int32_t>(c & 0xFFFF), static_cast<std::int32_t>(c >> 16),
                clamp16(p.y), clamp16(p.x)},
               {});
    } else {
        std::vector<std::uint8_t> body;
        graphics_metafile_put32(body, static_cast<std::uint32_t>(p.x));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(p.y));
        graphics_metafile_put32(body, c);
        record(0, kEmrSetPixel, {}, body);
    }
}

// Swaps in a pen of kPenNull and a solid brush of the fill colour, selects them, then puts the
// caller's wanted specs back. The selected objects stay as the fill left them, so the next drawing
// call sees a difference and recreates the caller's pen and brush.
void MetafileDevice::fill_rect(Rect r, Colour colour) {
    const PenSpec pen = wanted_pen_;
    const BrushSpec brush = wanted_brush_;
    wanted_pen_ = {colour, kPenNull, 0};
    wanted_brush_ = {false, colour};
    select_objects();
    bounds({r.left, r.top});
    // Right and bottom are excluded from the fill, so the last covered pixel widens the bounds.
    bounds({r.right - 1, r.bottom - 1});
    if (format_ == Format::wmf) {
        // Without an outline the rectangle fills up to, not including, its right and bottom.
        record(kWmfRectangle, 0,
               {clamp16(r.bottom + 1), clamp16(r.right + 1), clamp16(r.top), clamp16(r.left)}, {});
    } else {
        // EMF gets the rectangle unchanged.
        std::vector<std::uint8_t> body;
        graphics_metafile_put32(body, static_cast<std::uint32_t>(r.left));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(r.top));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(r.right));
        graphics_metafile_put32(body, static_cast<std::uint32_t>(r.bottom));
        record(0, kEmrRectangle, {}, body);
    }
    wanted_pen_ = pen;
    wanted_brush_ = brush;
}

// An optional 22-byte placeable header, then the 9-word standard header, the records and a 3-word
// end record. The placeable checksum XORs the first ten 16-bit words of that header; its box right
// for width 1440 is 1440 * 2540 / 1440 = 2540.
std::vector<std::uint8_t> MetafileDevice::wmf_bytes(bool placeable) const {
    std::vector<std::uint8_t> out;
    if (placeable) {
        std::vector<std::uint8_t> head;
        graphics_metafile_put32(head, 0x9AC6CDD7u);
        graphics_metafile_put16(head, 0);  // handle
        graphics_metafile_put16(head, 0);  // bounding box: left, top, right, bottom
        graphics_metafile_put16(head, 0);
        graphics_metafile_put16(head, static_cast<std::uint32_t>(width_ * 2540 / 1440));
        graphics_metafile_put16(head, static_cast<std::uint32_t>(height_ * 2540 / 1440));
        graphics_metafile_put16(head, 1440);
        graphics_metafile_put32(head, 0);
        std::uint16_t checksum = 0;
        for (std::size_t i = 0; i < 20; i += 2) {
            checksum ^= static_cast<std::uint16_t>(head[i] | (head[i + 1] << 8));
        }
        graphics_metafile_put16(head, checksum);
        out = head;
    }
    constexpr std::uint32_t kEofWords = 3;
    // Total size in 16-bit words: 100 record bytes give 9 + 50 + 3 = 62.
    const auto total_words = static_cast<std::uint32_t>(9 + records_.size() / 2 + kEofWords);
    graphics_metafile_put16(
        out, 1);  // a metafile in memory, as the program makes it before writing it out
    graphics_metafile_put16(out, 9);
    graphics_metafile_put16(out, 0x0300);
    graphics_metafile_put32(out, total_words);
    graphics_metafile_put16(out, static_cast<std::uint32_t>(max_objects_));
    // At least the end record's size, so a file without records still reports 3.
    graphics_metafile_put32(out, std::max(largest_record_words_, kEofWords));
    graphics_metafile_put16(out, 0);
    out.insert(out.end(), records_.begin(), records_.end());
    graphics_metafile_put32(out, kEofWords);
    graphics_metafile_put16(out, 0);
    return out;
}

// An 88-byte fixed header plus the description text, then the records and a 20-byte end record;
// the total size and the record count include both. Each description byte is widened to one 16-bit
// unit as it stands: "abc" gives five units, 10 bytes, padded to 12.
std::vector<std::uint8_t> MetafileDevice::emf_bytes(int frame_right, int frame_bottom,
                                                    const std::string& description) const {
    // The description in UTF-16 with its closing zero and one more, padded to 4 bytes.
    std::vector<std::uint8_t> text;
    for (unsigned char c : description) graphics_metafile_put16(text, c);
    graphics_metafile_put16(text, 0);
    graphics_metafile_put16(text, 0);
    while (text.size() % 4 != 0) text.push_back(0);
    constexpr std::uint32_t kHeaderBase = 88;
    constexpr std::uint32_t kEofSize = 20;
    const auto header_size = static_cast<std::uint32_t>(kHeaderBase + text.size());
    const auto total = static_cast<std::uint32_t>(header_size + records_.size() + kEofSize);
    std::vector<std::uint8_t> out;
    graphics_metafile_put32(out, kEmrHeader);
    graphics_metafile_put32(out, header_size);
    // With no point drawn the bounds are written as all zero.
    const Rect b = have_bounds_ ? bounds_ : Rect{0, 0, 0, 0};
    graphics_metafile_put32(out, static_cast<std::uint32_t>(b.left));
    graphics_metafile_put32(out, static_cast<std::uint32_t>(b.top));
    graphics_metafile_put32(out, static_cast<std::uint32_t>(b.right));
    graphics_metafile_put32(out, static_cast<std::uint32_t>(b.bottom));
    graphics_metafile_put32(out, 0);
    graphics_metafile_put32(out, 0);
    graphics_metafile_put32(out, static_cast<std::uint32_t>(frame_right));
    graphics_metafile_put32(out, static_cast<std::uint32_t>(frame_bottom));
    graphics_metafile_put32(out, 0x464D4520u);  // " EMF"
    graphics_metafile_put32(out, 0x00010000u);
    graphics_metafile_put32(out, total);
    graphics_metafile_put32(
        out, static_cast<std::uint32_t>(record_count_ + 2));  // with the header and EOF
    // At least 1 even when no object was created.
    graphics_metafile_put16(out, static_cast<std::uint32_t>(std::max(max_objects_, 1)));
    graphics_metafile_put16(out, 0);
    // Length in 16-bit units: the characters plus the two zeros, without the padding.
    graphics_metafile_put32(out, static_cast<std::uint32_t>(description.size() + 2));
    // The description starts right after the fixed 88-byte header.
    graphics_metafile_put32(out, kHeaderBase);
    graphics_metafile_put32(out, 0);  // palette entries
    graphics_metafile_put32(out,
                            1024);  // reference device in pixels and millimetres (96 dots an inch)
    graphics_metafile_put32(out, 768);
    graphics_metafile_put32(out, 271);
    graphics_metafile_put32(out, 203);
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), records_.begin(), records_.end());
    // Five 32-bit fields, matching kEofSize.
    graphics_metafile_put32(out, kEmrEof);
    graphics_metafile_put32(out, kEofSize);
    graphics_metafile_put32(out, 0);
    graphics_metafile_put32(out, 16);
    graphics_metafile_put32(out, kEofSize);
    return out;
}
