// The five PC floppy formats, shared by both PCs: their geometry, the drive type that INT 13h
// function 08h reports in BL, and their image sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

enum class FloppyFormat : uint8_t { f360k, f1200k, f720k, f1440k, f2880k };

struct FloppyGeometry {
    std::string_view label;  // "360K", "1.2M", ...
    uint8_t cylinders;
    uint8_t heads;
    uint8_t sectors;
    uint8_t bios_type;  // BL of function 08h
};

constexpr FloppyGeometry floppy_geometry(FloppyFormat format) {
    switch (format) {
        case FloppyFormat::f360k:
            return {"360K", 40, 2, 9, 1};
        case FloppyFormat::f1200k:
            return {"1.2M", 80, 2, 15, 2};
        case FloppyFormat::f720k:
            return {"720K", 80, 2, 9, 3};
        case FloppyFormat::f1440k:
            return {"1.44M", 80, 2, 18, 4};
        case FloppyFormat::f2880k:
            break;
    }
    return {"2.88M", 80, 2, 36, 5};
}

constexpr size_t floppy_image_size(FloppyFormat format) {
    const FloppyGeometry g = floppy_geometry(format);
    return size_t{g.cylinders} * g.heads * g.sectors * 512;
}

constexpr FloppyFormat kFloppyFormats[] = {FloppyFormat::f360k, FloppyFormat::f1200k,
                                           FloppyFormat::f720k, FloppyFormat::f1440k,
                                           FloppyFormat::f2880k};

// The format whose image has exactly `size` bytes, if any.
inline std::optional<FloppyFormat> floppy_format_of_size(uint64_t size) {
    for (FloppyFormat f : kFloppyFormats) {
        if (floppy_image_size(f) == size) {
            return f;
        }
    }
    return std::nullopt;
}

// The format named by its label ("1.44M"; case matters not), if any.
std::optional<FloppyFormat> floppy_format_of_label(std::string_view label);

}  // namespace pc
